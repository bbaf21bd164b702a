Cases from the jq manual's sections on basic filters, types and values, and builtins: each runs
the installed jq (Debian's package) in a scratch directory of its own.

= the identity filter pretty-prints its input
  $ jq . <<< '{"a":1,"b":[1,2]}'
  {
    "a": 1,
    "b": [
      1,
      2
    ]
  }

= compact output
  $ jq -c . <<< '{"a" : 1, "b" : [1, 2]}'
  {"a":1,"b":[1,2]}

= an object identifier-index
  $ jq .foo <<< '{"foo": 42, "bar": "less interesting data"}'
  42

= a missing key gives null
  $ jq .foo <<< '{"notfoo": true, "alsonotfoo": false}'
  null

= an optional index swallows the error
  $ jq -c '[.[]|.a?]' <<< '[{}, true, {"a":1}]'
  [null,1]

= an index from the end of an array
  $ jq '.[-2]' <<< '[1,2,3]'
  2

= a slice of a string
  $ jq '.[2:4]' <<< '"abcdefghi"'
  "cd"

= the value iterator
  $ jq '.[]' <<< '[{"name":"JSON", "good":true}, {"name":"XML", "good":false}]'
  {
    "name": "JSON",
    "good": true
  }
  {
    "name": "XML",
    "good": false
  }

= the comma gives both outputs
  $ jq '.foo, .bar' <<< '{"foo": 42, "bar": "something else", "baz": true}'
  42
  "something else"

= a pipe feeds each output on
  $ jq '.[] | .name' <<< '[{"name":"JSON", "good":true}, {"name":"XML", "good":false}]'
  "JSON"
  "XML"

= array construction
  $ jq -c '[.user, .projects[]]' <<< '{"user":"stedolan", "projects": ["jq", "wikiflow"]}'
  ["stedolan","jq","wikiflow"]

= object construction from each output
  $ jq -c '{(.user): .titles[]}' <<< '{"user":"stedolan","titles":["JQ Primer", "More JQ"]}'
  {"stedolan":"JQ Primer"}
  {"stedolan":"More JQ"}

= addition of numbers without input
  $ jq -n '1 + 2 * 3'
  7

= string interpolation
  $ jq '"The input was \(.), which is one less than \(.+1)"' <<< '42'
  "The input was 42, which is one less than 43"

= length of each kind of value
  $ jq -c '.[] | length' <<< '[[1,2], "string", {"a":2}, null, -5]'
  2
  6
  1
  0
  5

= keys in sorted order
  $ jq -c keys <<< '{"abc": 1, "abcd": 2, "Foo": 3}'
  ["Foo","abc","abcd"]

= map over an array
  $ jq -c 'map(.+1)' <<< '[1,2,3]'
  [2,3,4]

= select keeps what passes
  $ jq -c 'map(select(. >= 2))' <<< '[1,5,3,0,7]'
  [5,3,7]

= sort_by and group_by
  $ jq -c 'sort_by(.foo), group_by(.foo)' <<< '[{"foo":4, "bar":10}, {"foo":3, "bar":100}, {"foo":1, "bar":1}, {"foo":3, "bar":2}]'
  [{"foo":1,"bar":1},{"foo":3,"bar":100},{"foo":3,"bar":2},{"foo":4,"bar":10}]
  [[{"foo":1,"bar":1}],[{"foo":3,"bar":100},{"foo":3,"bar":2}],[{"foo":4,"bar":10}]]

= reduce sums the outputs
  $ jq 'reduce .[] as $item (0; . + $item)' <<< '[10,2,5,3]'
  20

= the alternative operator
  $ jq -c '[.[] | (.a // "default")]' <<< '[{"a":false}, {"a":null}, {"a":1}, {}]'
  ["default","default",1,"default"]

= if-then-else
  $ jq -c 'map(if . == 0 then "zero" elif . == 1 then "one" else "many" end)' <<< '[0,1,2]'
  ["zero","one","many"]

= try and catch
  $ jq -c 'try error("some exception") catch .' <<< 'true'
  "some exception"

= formats for csv and base64
  $ jq -r '@csv, @base64' <<< '[1,"one","a,b"]'
  1,"one","a,b"
  WzEsIm9uZSIsImEsYiJd
