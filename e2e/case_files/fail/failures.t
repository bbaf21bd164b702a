Each case fails at its own line, alone: the others of the file run as usual.

= stdout differs
  $ echo_both
  < one
  < two
  one
  three
  ! one
  ! two

= status differs
  $ exit_with 2
  [3]

= an unknown directive
  $ exit_with 0
  %frobnicate

= an unclosed quote
  $ args_echo 'open
  > still open

= a tool that is not found
  $ no_such_tool

= a file outside the scratch
  %file ../escape
  > x

= an unknown variable
  $ args_echo $NOPE

= an end the step does not expect
  %time-limit 100ms
  $ hang
