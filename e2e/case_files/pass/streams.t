= input reaches the tool, and both streams are checked
  $ echo_both
  < first
  < second
  first
  second
  ! first
  ! second

= lines match as literals, regexes, globs or any lines
  $ echo_both
  < id 4711 done
  < a.txt
  < (re)
  < x
  < y
  id \d+ done (re)
  *.txt (glob)
  (re) (literal)
  ...
  ! ...

= the last line without its line feed
  $ echo_both
  < no end (no-eol)
  no end (no-eol)
  ! no end (no-eol)

= exit statuses
  $ exit_with 3
  [3]
  $ exit_with 7
  [failed]
  $ exit_with 0

= a tool ended at its time limit
  %time-limit 100ms
  $ hang
  [time-limit]
