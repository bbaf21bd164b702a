# End-to-end cases of new_alarm_intake run like a user (included by CMakeLists.txt).
