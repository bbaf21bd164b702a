Greet's behaviour as transcripts: each "= name" is a test of its own, run in a scratch
directory that is greet's home and working directory (docs/case_files.md).

= greets each name given
  $ greet Ada 'Grace Hopper'
  Hello, Ada!
  Hello, Grace Hopper!

= greets each line of its input
  $ greet --shout
  < ada
  < grace
  HELLO, ADA!
  HELLO, GRACE!

= takes the greeting from its home
  %file .greeting
  > Howdy
  $ greet Ada
  Howdy, Ada!

= the environment outranks the home
  %file .greeting
  > Howdy
  %env GREETING=Hi
  $ greet Ada
  Hi, Ada!

= reads the names from a file
  %file names.txt
  > Ada
  > Grace
  $ greet --from names.txt
  Hello, Ada!
  Hello, Grace!

= names a file it cannot read
  $ greet --from missing.txt
  ! greet: cannot read missing.txt
  [1]

= refuses an unknown option
  $ greet --loud
  ! greet: unknown option '--loud'
  ! usage: greet * (glob)
  [2]
