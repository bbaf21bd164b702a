# End-to-end cases of the terminal colours (included by CMakeLists.txt).
