Words reach the tool split as a POSIX shell splits them, with no shell behind them: args_echo
writes each argument it got followed by a NUL byte.

= quotes, backslashes and variables
  %env NAME=world
  $ args_echo plain 'single $NAME' "double $NAME" back\ slash '' "q\"uote" ${NAME}s
  plain\x00single $NAME\x00double world\x00back slash\x00\x00q"uote\x00worlds\x00 (esc) (no-eol)

= a command goes on over > lines
  $ args_echo 'one
  > two' three
  one
  two\x00three\x00 (esc) (no-eol)

= the scratch directory is a variable
  $ args_echo $SCRATCH/file
  [SCRATCH]/file\x00 (esc) (no-eol)
