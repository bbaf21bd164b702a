#!/usr/bin/env bash
# Runs the built new_alarm_intake under Bazel as an sh_test with shard_count = 3 and checks that
# Bazel reports it passed, that each shard ran its share (together each check once) and that the
# XML Bazel keeps for each shard is the document the program wrote to XML_OUTPUT_FILE, byte for
# byte. Works offline: the three repositories Bazel would fetch are replaced by local stand-ins.
#
#   scripts/bazel_check.sh [BUILD_DIR]     # default build/dev; needs bazel (bazel-bootstrap)
#
# Everything lands in BUILD_DIR/bazel_check (workspace, output root); the Bazel server is shut
# down at the end, and BAZEL_CHECK_TIMEOUT (seconds, default 900) bounds each Bazel command.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$source_dir/build/dev}" && pwd)
program="$build_dir/bin/new_alarm_intake"
limit=${BAZEL_CHECK_TIMEOUT:-900}
if ! command -v bazel >/dev/null; then
  echo "bazel_check: bazel is not installed (scripts/install-deps.sh bazel-bootstrap)" >&2
  exit 2
fi
if [[ ! -x $program ]]; then
  echo "bazel_check: $program is not built" >&2
  exit 2
fi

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
chmod +x "$workspace/run_intake.sh"
cat >"$workspace/BUILD" <<'BUILD'
sh_test(
    name = "new_alarm_intake",
    srcs = ["run_intake.sh"],
    shard_count = 3,
    size = "small",
)
BUILD

cd "$workspace"
status=0
timeout "$limit" "${bazel_cmd[@]}" test //:new_alarm_intake \
  --nosandbox_debug --spawn_strategy=local --test_output=errors --noshow_progress \
  --override_repository=remote_coverage_tools="$stand_ins/remote_coverage_tools" \
  --override_repository=rules_cc="$stand_ins/rules_cc" \
  --override_repository=rules_java="$stand_ins/rules_java" || status=$?
if ((status != 0)); then
  echo "bazel_check: bazel test failed with status $status" >&2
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
if ((failed == 0)); then
  echo "bazel_check: passed; three shards, each check once, Bazel kept the program's XML"
fi
exit $failed
