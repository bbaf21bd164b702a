= files made before a step and checked after it
  %file in/data.txt
  > one
  > two (no-eol)
  %dir out
  %env TOOL_DOUBLE_RECORD=out/record
  $ tool_double a 'b c'
  %expect-file out/record
  > a\x00b c\x00--stdin-- (esc)
  %expect-tree in
  > data.txt
  %expect-no-file missing

= a step runs where %cd says
  %dir sub
  %cd sub
  %env TOOL_DOUBLE_RECORD=here
  $ tool_double
  %expect-file here
  > --stdin--

= skipped where its tool is missing
  %skip-unless-tool no_such_tool
  $ no_such_tool

= runs on POSIX alone
  %skip-on windows
  $ args_echo posix
  posix\x00 (esc) (no-eol)

= runs on Windows alone
  %skip-on posix
  $ args_echo windows
  windows\x00 (esc) (no-eol)
