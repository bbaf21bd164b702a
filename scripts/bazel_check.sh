#!/usr/bin/env bash
# Runs the built new_alarm_intake under Bazel as an sh_test with shard_count = 3 and checks that
# Bazel reports it passed, that each shard ran its share (together each check once) and that the
# XML Bazel keeps for each shard is the document the program wrote to XML_OUTPUT_FILE, byte for
# byte. A second sh_test runs it against a failing tool double: Bazel must report it failed and
# keep each failed check's scratch directory in the test's outputs.zip (from
# TEST_UNDECLARED_OUTPUTS_DIR). Works offline: the three repositories Bazel would fetch are
# replaced by local stand-ins.
#
#   scripts/bazel_check.sh [BUILD_DIR]     # default build/dev; needs bazel (bazel-bootstrap)
#
# Everything lands in BUILD_DIR/bazel_check (workspace, output root); the Bazel server is shut
# down at the end, and BAZEL_CHECK_TIMEOUT (seconds, default 900) bounds each Bazel command.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build/dev}" && pwd)
program="$build_dir/bin/new_alarm_intake"
tool_double="$build_dir/bin/tool_double"
limit=${BAZEL_CHECK_TIMEOUT:-900}
if ! command -v bazel >/dev/null; then
  echo "bazel_check: bazel is not installed (scripts/install-deps.sh bazel-bootstrap)" >&2
  exit 2
fi
for built in "$program" "$tool_double"; do
  if [[ ! -x $built ]]; then
    echo "bazel_check: $built is not built" >&2
    exit 2
  fi
done

root="$build_dir/bazel_check"
workspace="$root/workspace"
stand_ins="$root/stand_ins"
kept="$root/kept"
rm -rf "$workspace" "$stand_ins" "$kept"
mkdir -p "$workspace" "$stand_ins"/{remote_coverage_tools,rules_cc/cc,rules_java/java} "$kept"

bazel_cmd=(bazel "--output_user_root=$root/output_root")
shutdown() { (cd "$workspace" && timeout 120 "${bazel_cmd[@]}" shutdown) >/dev/null 2>&1 || true; }
trap shutdown EXIT

# Stand-ins: placeholder coverage tools, and rules whose macros forward to the native rules.
for name in remote_coverage_tools rules_cc rules_java; do
  echo "workspace(name = \"$name\")" >"$stand_ins/$name/WORKSPACE"
done
cat >"$stand_ins/remote_coverage_tools/BUILD" <<'BUILD'
package(default_visibility = ["//visibility:public"])

filegroup(name = "coverage_report_generator", srcs = [])

filegroup(name = "lcov_merger", srcs = [])
BUILD
for lang in cc java; do
  : >"$stand_ins/rules_$lang/BUILD"
  : >"$stand_ins/rules_$lang/$lang/BUILD"
done
{
  for rule in cc_binary cc_import cc_library cc_proto_library cc_shared_library cc_test \
      cc_toolchain cc_toolchain_suite fdo_prefetch_hints fdo_profile objc_import objc_library; do
    printf 'def %s(**attrs):\n    native.%s(**attrs)\n\n' "$rule" "$rule"
  done
} >"$stand_ins/rules_cc/cc/defs.bzl"
{
  for rule in java_binary java_import java_library java_lite_proto_library java_package_configuration \
      java_plugin java_proto_library java_runtime java_test java_toolchain; do
    printf 'def %s(**attrs):\n    native.%s(**attrs)\n\n' "$rule" "$rule"
  done
} >"$stand_ins/rules_java/java/defs.bzl"

# The test: a wrapper that runs the built program with Bazel's protocol variables as they come,
# then keeps a copy of the XML file it wrote, to compare with what Bazel keeps.
echo 'workspace(name = "intake_under_bazel")' >"$workspace/WORKSPACE"
cat >"$workspace/run_intake.sh" <<SH
#!/usr/bin/env bash
set -u
"$program" --test-threads 1
status=\$?
cp "\$XML_OUTPUT_FILE" "$kept/shard_\${TEST_SHARD_INDEX}.xml" || true
exit \$status
SH
# Against a tool that fails every run: each check fails and keeps its scratch directory.
cat >"$workspace/run_failing_intake.sh" <<SH
#!/usr/bin/env bash
TOOL_BIN_EXE_vesk="$tool_double" TOOL_DOUBLE_STATUS=3 exec "$program" --test-threads 1
SH
chmod +x "$workspace/run_intake.sh" "$workspace/run_failing_intake.sh"
cat >"$workspace/BUILD" <<'BUILD'
sh_test(
    name = "new_alarm_intake",
    srcs = ["run_intake.sh"],
    shard_count = 3,
    size = "small",
)

sh_test(
    name = "failing_intake",
    srcs = ["run_failing_intake.sh"],
    size = "small",
)
BUILD

cd "$workspace"
# Never a cached result: the program lies outside the workspace, so Bazel cannot see it change,
# and the copies compared below are made only by a run.
bazel_test() {
  timeout "$limit" "${bazel_cmd[@]}" test "$@" \
    --nosandbox_debug --spawn_strategy=local --noshow_progress --nocache_test_results \
    --override_repository=remote_coverage_tools="$stand_ins/remote_coverage_tools" \
    --override_repository=rules_cc="$stand_ins/rules_cc" \
    --override_repository=rules_java="$stand_ins/rules_java"
}
status=0
bazel_test //:new_alarm_intake --test_output=errors || status=$?
if ((status != 0)); then
  echo "bazel_check: bazel test failed with status $status" >&2
  exit 1
fi
# Status 3: the build went fine and a test failed, which is what this one must do.
status=0
bazel_test //:failing_intake --test_output=summary || status=$?
if ((status != 3)); then
  echo "bazel_check: bazel test of the failing intake ended with status $status, expected 3" >&2
  exit 1
fi

logs=$(timeout 120 "${bazel_cmd[@]}" info bazel-testlogs 2>/dev/null)/new_alarm_intake
failed=0
names=()
for index in 0 1 2; do
  bazel_xml="$logs/shard_$((index + 1))_of_3/test.xml"
  if ! cmp -s "$bazel_xml" "$kept/shard_$index.xml"; then
    echo "bazel_check: shard $index: Bazel's $bazel_xml is not the program's XML" >&2
    failed=1
  fi
  shard_names=$(grep -o '<testcase classname="integration" name="[^"]*"' "$bazel_xml" |
    sed 's/.* name="//; s/"$//' || true)
  echo "shard $index of 3 ran: ${shard_names:-nothing}"
  names+=($shard_names)
done
sorted=$(printf '%s\n' "${names[@]}" | sort | tr '\n' ' ')
expected="message_file_body_accepted positional_mangled_body_rejected stdin_body_accepted "
if [[ $sorted != "$expected" ]]; then
  echo "bazel_check: the shards ran [$sorted], expected each of [$expected] once" >&2
  failed=1
fi
# Each failed check's scratch: a directory named after the check, one scratch directory in it,
# holding the sandbox home the check made (message_file_body_accepted adds its msg.txt).
zip="$(dirname "$logs")/failing_intake/test.outputs/outputs.zip"
kept_entries=$(unzip -Z1 "$zip" 2>/dev/null | sed -E 's#^([a-z_]+)/tmp[A-Za-z0-9]{6}(-[0-9]+)?/#\1/<scratch>/#' |
  sort -u || true)
for check in message_file_body_accepted positional_mangled_body_rejected stdin_body_accepted; do
  scratches=$(unzip -Z1 "$zip" 2>/dev/null | grep -oE "^$check/tmp[A-Za-z0-9]{6}/" | sort -u |
    wc -l || true)
  if ((scratches != 1)); then
    echo "bazel_check: $zip holds $scratches scratch directories of $check, expected 1:" >&2
    echo "$kept_entries" >&2
    failed=1
  fi
done
if ! grep -qx 'message_file_body_accepted/<scratch>/msg.txt' <<<"$kept_entries"; then
  echo "bazel_check: $zip lacks the message file of message_file_body_accepted:" >&2
  echo "$kept_entries" >&2
  failed=1
fi
echo "the failing intake's outputs.zip holds:"
sed 's/^/    /' <<<"$kept_entries"
if ((failed == 0)); then
  echo "bazel_check: passed; three shards, each check once, Bazel kept the program's XML;" \
    "a failing run's scratch directories are in its outputs.zip"
fi
exit $failed
