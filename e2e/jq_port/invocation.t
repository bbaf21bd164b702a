Cases from the jq manual's section on invoking jq: options, files, variables and exit statuses.

= raw output
  $ jq -r '.[]' <<< '["one","two"]'
  one
  two

= join output without line feeds
  $ jq -j '.[]' <<< '["a",1,"b"]'
  a1b (no-eol)

= null input ignores the input
  $ jq -n '[1,2]|add'
  3

= raw input reads lines as strings
  $ jq -R .
  < first line
  < second line
  "first line"
  "second line"

= slurp reads every value into one array
  $ jq -c -s .
  < 1 2
  < 3
  [1,2,3]

= sorted keys
  $ jq -S -c . <<< '{"b":1,"a":{"d":2,"c":3}}'
  {"a":{"c":3,"d":2},"b":1}

= a tab for each level
  $ jq --tab . <<< '{"a":[1]}'
  {
  \x09"a": [ (esc)
  \x09\x091 (esc)
  \x09] (esc)
  }

= a string variable from the command line
  $ jq -n --arg name 'Ada Lovelace' '"Hello, \($name)"'
  "Hello, Ada Lovelace"

= a JSON variable from the command line
  $ jq -n -c --argjson v '{"a":[1,2]}' '$v.a'
  [1,2]

= a file given as an argument
  %file data.json
  > {"a": {"b": "in a file"}}
  $ jq -r .a.b data.json
  in a file

= a file that is not there
  $ jq . missing.json
  ! jq: error: Could not open file missing.json: No such file or directory
  [2]

= the environment through env
  %env GREETING=hi
  $ jq -n -r 'env.GREETING'
  hi

= the home is the case's scratch directory
  $ jq -n -r '$ENV.HOME'
  [SCRATCH]

= error gives exit status 5
  $ jq -n 'error("boom")'
  ! jq: error (at <unknown>): boom
  [5]

= input that is no JSON
  $ jq . <<< '{"a": nope}'
  ! parse error: Invalid literal at line 1, column 11
  [4]

= a program that does not compile
  $ jq '.a |'
  ! jq: error: syntax error, unexpected $end (Unix shell quoting issues?) at <top-level>, line 1:
  ! .a |  \x20 (esc)
  ! jq: 1 compile error
  [3]

= exit status from the last output with -e
  $ jq -e .a <<< '{"a": false}'
  false
  [1]

= exit status 0 from -e for a true last output
  $ jq -e .a <<< '{"a": "yes"}'
  "yes"
