// The cases of filters.t and invocation.t written in C++ with the kit, for comparing the two
// forms: lines per case and run time (scripts/bench_case_files.sh).
#include "platform/os_string.hpp"
#include "runner/exec/test_markers.hpp"
#include "toolcheck/toolcheck.hpp"

// Starts jq once for each test and judges that one process by its exit status, standard output and
// standard error. A test makes a scratch directory, passes it as both the clean environment's base
// and the working directory, adds arguments and perhaps input, and only then calls run(), whose
// result carries the chained expectations. The tests share no state, so their order does not
// matter. Success is expected together with an empty standard error, and a failing case pins its
// status and message. Expected texts include jq's final line feed where it prints one.
RUNNER_TEST(the_identity_filter_pretty_prints_its_input) {
  // A named local outlives the whole chained statement below, so the directory is still there
  // while jq runs and while its results are checked.
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"."})
      .input("{\"a\":1,\"b\":[1,2]}\n")
      .run()
      .expect_success()
      .expect_stdout("{\n  \"a\": 1,\n  \"b\": [\n    1,\n    2\n  ]\n}\n")
      .expect_stderr("");
}

// The input has spaces around its colons and after its commas, so the expected text shows that jq
// prints the value anew and does not copy the input.
RUNNER_TEST(compact_output) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "."})
      .input("{\"a\" : 1, \"b\" : [1, 2]}\n")
      .run()
      .expect_success()
      .expect_stdout("{\"a\":1,\"b\":[1,2]}\n")
      .expect_stderr("");
}

RUNNER_TEST(an_object_identifier_index) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({".foo"})
      .input("{\"foo\": 42, \"bar\": \"less interesting data\"}\n")
      .run()
      .expect_success()
      .expect_stdout("42\n")
      .expect_stderr("");
}

// A key the object lacks is no error: it gives null and status 0. Both keys of the input contain
// "foo", so a match on part of a name would show.
RUNNER_TEST(a_missing_key_gives_null) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({".foo"})
      .input("{\"notfoo\": true, \"alsonotfoo\": false}\n")
      .run()
      .expect_success()
      .expect_stdout("null\n")
      .expect_stderr("");
}

// Three elements give two results: .a is null on {}, an error on true, which the ? turns into no
// output at all, and 1 on the last object.
RUNNER_TEST(an_optional_index_swallows_the_error) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "[.[]|.a?]"})
      .input("[{}, true, {\"a\":1}]\n")
      .run()
      .expect_success()
      .expect_stdout("[null,1]\n")
      .expect_stderr("");
}

// A negative index counts back from the length: 3 - 2 is index 1, which holds 2.
RUNNER_TEST(an_index_from_the_end_of_an_array) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({".[-2]"})
      .input("[1,2,3]\n")
      .run()
      .expect_success()
      .expect_stdout("2\n")
      .expect_stderr("");
}

// The start is included and the end is not, counted from 0: offsets 2 and 3 of "abcdefghi" are c
// and d.
RUNNER_TEST(a_slice_of_a_string) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({".[2:4]"})
      .input("\"abcdefghi\"\n")
      .run()
      .expect_success()
      .expect_stdout("\"cd\"\n")
      .expect_stderr("");
}

// The outputs are separate JSON texts, each ended by a line feed, with no comma or array around
// them. Without -c each one is spread over lines.
RUNNER_TEST(the_value_iterator) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({".[]"})
      .input("[{\"name\":\"JSON\", \"good\":true}, {\"name\":\"XML\", \"good\":false}]\n")
      .run()
      .expect_success()
      .expect_stdout(
          "{\n  \"name\": \"JSON\",\n  \"good\": true\n}\n{\n  \"name\": \"XML\",\n  \"good\": "
          "false\n}\n")
      .expect_stderr("");
}

// Both sides of the comma get the same input, and the left side's outputs come first. The string
// keeps its quotes because -r is not given.
RUNNER_TEST(the_comma_gives_both_outputs) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({".foo, .bar"})
      .input("{\"foo\": 42, \"bar\": \"something else\", \"baz\": true}\n")
      .run()
      .expect_success()
      .expect_stdout("42\n\"something else\"\n")
      .expect_stderr("");
}

RUNNER_TEST(a_pipe_feeds_each_output_on) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({".[] | .name"})
      .input("[{\"name\":\"JSON\", \"good\":true}, {\"name\":\"XML\", \"good\":false}]\n")
      .run()
      .expect_success()
      .expect_stdout("\"JSON\"\n\"XML\"\n")
      .expect_stderr("");
}

// The brackets collect the outputs of the whole expression: one from .user and two from
// .projects[] make one flat array of three.
RUNNER_TEST(array_construction) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "[.user, .projects[]]"})
      .input("{\"user\":\"stedolan\", \"projects\": [\"jq\", \"wikiflow\"]}\n")
      .run()
      .expect_success()
      .expect_stdout("[\"stedolan\",\"jq\",\"wikiflow\"]\n")
      .expect_stderr("");
}

// The parentheses make the key an expression, here the value of .user. The value expression has
// two outputs, so the object is built twice, once for each title.
RUNNER_TEST(object_construction_from_each_output) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "{(.user): .titles[]}"})
      .input("{\"user\":\"stedolan\",\"titles\":[\"JQ Primer\", \"More JQ\"]}\n")
      .run()
      .expect_success()
      .expect_stdout("{\"stedolan\":\"JQ Primer\"}\n{\"stedolan\":\"More JQ\"}\n")
      .expect_stderr("");
}

// With -n the filter runs once on null, so the test gives no input. Multiplication binds tighter,
// 1 + 6 = 7; working from left to right would give 9.
RUNNER_TEST(addition_of_numbers_without_input) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-n", "1 + 2 * 3"})
      .run()
      .expect_success()
      .expect_stdout("7\n")
      .expect_stderr("");
}

// The doubled backslash is C++ escaping: jq receives \( and evaluates what stands in the
// parentheses, so .+1 on 42 becomes 43 within the string.
RUNNER_TEST(string_interpolation) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"\"The input was \\(.), which is one less than \\(.+1)\""})
      .input("42\n")
      .run()
      .expect_success()
      .expect_stdout("\"The input was 42, which is one less than 43\"\n")
      .expect_stderr("");
}

// Length depends on the type: 2 elements, 6 characters, 1 key, 0 for null, and the absolute value
// for a number, so -5 gives 5.
RUNNER_TEST(length_of_each_kind_of_value) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", ".[] | length"})
      .input("[[1,2], \"string\", {\"a\":2}, null, -5]\n")
      .run()
      .expect_success()
      .expect_stdout("2\n6\n1\n0\n5\n")
      .expect_stderr("");
}

// Keys sort by code point, so the capital F comes before the small letters although "Foo" stands
// last in the input.
RUNNER_TEST(keys_in_sorted_order) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "keys"})
      .input("{\"abc\": 1, \"abcd\": 2, \"Foo\": 3}\n")
      .run()
      .expect_success()
      .expect_stdout("[\"Foo\",\"abc\",\"abcd\"]\n")
      .expect_stderr("");
}

RUNNER_TEST(map_over_an_array) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "map(.+1)"})
      .input("[1,2,3]\n")
      .run()
      .expect_success()
      .expect_stdout("[2,3,4]\n")
      .expect_stderr("");
}

// select gives no output for a value that fails the condition, so 1 and 0 leave no null behind,
// and the rest keep their input order.
RUNNER_TEST(select_keeps_what_passes) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "map(select(. >= 2))"})
      .input("[1,5,3,0,7]\n")
      .run()
      .expect_success()
      .expect_stdout("[5,3,7]\n")
      .expect_stderr("");
}

// The comma gives two outputs, hence two lines. The two objects whose foo is 3 stay in input
// order, bar 100 before bar 2, which a sort on the whole object would reverse. The groups come in
// order of foo: 1, 3, 4.
RUNNER_TEST(sort_by_and_group_by) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "sort_by(.foo), group_by(.foo)"})
      .input(
          "[{\"foo\":4, \"bar\":10}, {\"foo\":3, \"bar\":100}, {\"foo\":1, \"bar\":1}, {\"foo\":3, "
          "\"bar\":2}]\n")
      .run()
      .expect_success()
      .expect_stdout(
          "[{\"foo\":1,\"bar\":1},{\"foo\":3,\"bar\":100},{\"foo\":3,\"bar\":2},{\"foo\":4,\"bar\":"
          "10}]\n[[{\"foo\":1,\"bar\":1}],[{\"foo\":3,\"bar\":100},{\"foo\":3,\"bar\":2}],[{"
          "\"foo\":4,\"bar\":10}]]\n")
      .expect_stderr("");
}

// The running value starts at 0 and goes through 10, 12 and 17 to 20; only the last is printed.
RUNNER_TEST(reduce_sums_the_outputs) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"reduce .[] as $item (0; . + $item)"})
      .input("[10,2,5,3]\n")
      .run()
      .expect_success()
      .expect_stdout("20\n")
      .expect_stderr("");
}

// The right side stands in for false as well as null, and the missing key of {} reads as null, so
// only the 1 comes through.
RUNNER_TEST(the_alternative_operator) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "[.[] | (.a // \"default\")]"})
      .input("[{\"a\":false}, {\"a\":null}, {\"a\":1}, {}]\n")
      .run()
      .expect_success()
      .expect_stdout("[\"default\",\"default\",1,\"default\"]\n")
      .expect_stderr("");
}

RUNNER_TEST(if_then_else) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "map(if . == 0 then \"zero\" elif . == 1 then \"one\" else \"many\" end)"})
      .input("[0,1,2]\n")
      .run()
      .expect_success()
      .expect_stdout("[\"zero\",\"one\",\"many\"]\n")
      .expect_stderr("");
}

// The catch body gets the error's message as its input, so the dot is that string. A caught error
// leaves the status at 0 and standard error empty.
RUNNER_TEST(try_and_catch) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "try error(\"some exception\") catch ."})
      .input("true\n")
      .run()
      .expect_success()
      .expect_stdout("\"some exception\"\n")
      .expect_stderr("");
}

// @csv leaves the number bare and quotes the strings, which keeps the comma of "a,b" inside its
// field. @base64 encodes the array's compact JSON text, 15 bytes, so its 20 characters need no
// padding.
RUNNER_TEST(formats_for_csv_and_base64) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-r", "@csv, @base64"})
      .input("[1,\"one\",\"a,b\"]\n")
      .run()
      .expect_success()
      .expect_stdout("1,\"one\",\"a,b\"\nWzEsIm9uZSIsImEsYiJd\n")
      .expect_stderr("");
}

RUNNER_TEST(raw_output) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-r", ".[]"})
      .input("[\"one\",\"two\"]\n")
      .run()
      .expect_success()
      .expect_stdout("one\ntwo\n")
      .expect_stderr("");
}

// -j prints strings without quotes, as -r does, and also leaves out the line feed after each
// output, so the expected text ends without one.
RUNNER_TEST(join_output_without_line_feeds) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-j", ".[]"})
      .input("[\"a\",1,\"b\"]\n")
      .run()
      .expect_success()
      .expect_stdout("a1b")
      .expect_stderr("");
}

RUNNER_TEST(null_input_ignores_the_input) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-n", "[1,2]|add"})
      .run()
      .expect_success()
      .expect_stdout("3\n")
      .expect_stderr("");
}

// Each line becomes a string without its line feed and is not parsed, so text that is no JSON is
// accepted, and the filter runs once for each line.
RUNNER_TEST(raw_input_reads_lines_as_strings) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-R", "."})
      .input("first line\nsecond line\n")
      .run()
      .expect_success()
      .expect_stdout("\"first line\"\n\"second line\"\n")
      .expect_stderr("");
}

// Values are split by white space and not by line: 1 and 2 share a line, yet the array has three
// elements.
RUNNER_TEST(slurp_reads_every_value_into_one_array) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-c", "-s", "."})
      .input("1 2\n3\n")
      .run()
      .expect_success()
      .expect_stdout("[1,2,3]\n")
      .expect_stderr("");
}

// The inner object has its keys out of order too, so the case also shows that -S sorts at each
// depth.
RUNNER_TEST(sorted_keys) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-S", "-c", "."})
      .input("{\"b\":1,\"a\":{\"d\":2,\"c\":3}}\n")
      .run()
      .expect_success()
      .expect_stdout("{\"a\":{\"c\":3,\"d\":2},\"b\":1}\n")
      .expect_stderr("");
}

RUNNER_TEST(a_tab_for_each_level) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"--tab", "."})
      .input("{\"a\":[1]}\n")
      .run()
      .expect_success()
      .expect_stdout("{\n\t\"a\": [\n\t\t1\n\t]\n}\n")
      .expect_stderr("");
}

// --arg takes the next two arguments as a name and a string value. The value's space shows that it
// arrives as one argument.
RUNNER_TEST(a_string_variable_from_the_command_line) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-n", "--arg", "name", "Ada Lovelace", "\"Hello, \\($name)\""})
      .run()
      .expect_success()
      .expect_stdout("\"Hello, Ada Lovelace\"\n")
      .expect_stderr("");
}

// --argjson parses the value, so $v is an object and $v.a its array; with --arg it would be a
// string, and .a on it an error.
RUNNER_TEST(a_json_variable_from_the_command_line) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-n", "-c", "--argjson", "v", "{\"a\":[1,2]}", "$v.a"})
      .run()
      .expect_success()
      .expect_stdout("[1,2]\n")
      .expect_stderr("");
}

RUNNER_TEST(a_file_given_as_an_argument) {
  toolcheck::Scratch scratch;
  // The file must be there before run(), and its bare name resolves because the scratch directory
  // is jq's working directory.
  scratch.write_file("data.json", "{\"a\": {\"b\": \"in a file\"}}\n");
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-r", ".a.b", "data.json"})
      .run()
      .expect_success()
      .expect_stdout("in a file\n")
      .expect_stderr("");
}

// The message repeats the name as it was given, so the relative name keeps the scratch directory's
// path out of the expected text.
RUNNER_TEST(a_file_that_is_not_there) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({".", "missing.json"})
      .run()
      .expect_status(2)
      .expect_stdout("")
      .expect_stderr("jq: error: Could not open file missing.json: No such file or directory\n");
}

RUNNER_TEST(the_environment_through_env) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .env("GREETING", "hi")
      .args({"-n", "-r", "env.GREETING"})
      .run()
      .expect_success()
      .expect_stdout("hi\n")
      .expect_stderr("");
}

// The expected text is built at run time from the scratch directory's path. -r matters here: as a
// JSON string the path would come in quotes.
RUNNER_TEST(the_home_is_the_case_s_scratch_directory) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-n", "-r", "$ENV.HOME"})
      .run()
      .expect_success()
      .expect_stdout(platform::os_string_of(scratch.path()) + "\n")
      .expect_stderr("");
}

// Nothing catches this error, so it ends jq with status 5. With -n no input has been read, and the
// message gives <unknown> as the place.
RUNNER_TEST(error_gives_exit_status_5) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-n", "error(\"boom\")"})
      .run()
      .expect_status(5)
      .expect_stdout("")
      .expect_stderr("jq: error (at <unknown>): boom\n");
}

// The column is where the bad literal ends, not where it starts: nope fills columns 7 to 10, and
// the closing brace at 11 shows that it is over.
RUNNER_TEST(input_that_is_no_json) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"."})
      .input("{\"a\": nope}\n")
      .run()
      .expect_status(4)
      .expect_stdout("")
      .expect_stderr("parse error: Invalid literal at line 1, column 11\n");
}

// The program is compiled before any input is read, so the test gives none; a compile error has a
// status of its own, 3.
RUNNER_TEST(a_program_that_does_not_compile) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({".a |"})
      .run()
      .expect_status(3)
      .expect_stdout("")
      .expect_stderr(
          "jq: error: syntax error, unexpected $end (Unix shell quoting issues?) at <top-level>, "
          "line 1:\n.a |   \njq: 1 compile error\n");
}

// -e takes the status from the last output: false or null gives 1, though the value is still
// printed and standard error stays empty.
RUNNER_TEST(exit_status_from_the_last_output_with_e) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-e", ".a"})
      .input("{\"a\": false}\n")
      .run()
      .expect_status(1)
      .expect_stdout("false\n")
      .expect_stderr("");
}

// With -e a value other than false or null counts as true, so the string "yes" gives status 0.
RUNNER_TEST(exit_status_0_from_e_for_a_true_last_output) {
  toolcheck::Scratch scratch;
  toolcheck::tool("jq")
      .clean_env(scratch)
      .cwd(scratch)
      .args({"-e", ".a"})
      .input("{\"a\": \"yes\"}\n")
      .run()
      .expect_success()
      .expect_stdout("\"yes\"\n")
      .expect_stderr("");
}
