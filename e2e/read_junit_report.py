"""Reads a JUnit report file the way CI tools do, with junitparser, and checks every field.

    read_junit_report.py REPORT EXPECTED_JSON

EXPECTED_JSON describes the suite ("tests", "failures", "errors", "skipped", "hostname") and
each test case by name: "classname", "file", "line", "result" (null, or [kind, message, text]
with kind one of failure, error, skipped) and "system_out" (null or the text). Where a text
varies from run to run (a thread id), "*" stands for it and "has" names a piece it must hold.
Times must be numbers, the timestamp ISO 8601 without a zone. Exits 1 naming every difference.
"""
import json
import re
import sys

from junitparser import Attr, Error, Failure, IntAttr, JUnitXml, Skipped, TestCase


class SourceCase(TestCase):
    """A test case with the per-test source position that CI tools read."""

    file = Attr()
    line = IntAttr()


KINDS = {Failure: "failure", Error: "error", Skipped: "skipped"}


def main():
    report, expected_path = sys.argv[1], sys.argv[2]
    with open(expected_path, encoding="utf-8") as expected_file:
        expected = json.load(expected_file)
    problems = []

    def check(what, actual, wanted):
        if actual != wanted:
            problems.append(f"{what}: {actual!r}, expected {wanted!r}")

    suites = list(JUnitXml.fromfile(report))
    check("suites", len(suites), 1)
    suite = suites[0]
    for field in ("tests", "failures", "errors", "skipped", "hostname"):
        check(f"suite {field}", getattr(suite, field), expected["suite"][field])
    if not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", suite.timestamp or ""):
        problems.append(f"suite timestamp {suite.timestamp!r} is not ISO 8601 without a zone")
    if not isinstance(suite.time, float):
        problems.append(f"suite time {suite.time!r} is not a number")

    def loosely(what, actual, wanted):
        """"*" for a text that holds the case's "has" piece; the text itself otherwise."""
        if wanted != "*":
            return actual
        if not isinstance(actual, str) or wanted_case["has"] not in actual:
            problems.append(f"{what}: {actual!r} lacks {wanted_case['has']!r}")
        return "*"

    cases = {case.name: SourceCase.fromelem(case) for case in suite}
    check("test cases", sorted(cases), sorted(expected["cases"]))
    for name, wanted in expected["cases"].items():
        wanted_case = wanted
        case = cases.get(name)
        if case is None:
            continue
        check(f"{name} classname", case.classname, wanted["classname"])
        check(f"{name} file", case.file, wanted["file"])
        check(f"{name} line", case.line, wanted["line"])
        if not isinstance(case.time, float) or case.time < 0:
            problems.append(f"{name} time {case.time!r} is not a number of seconds")
        results = case.result
        result = None
        if results:
            check(f"{name} results", len(results), 1)
            first = results[0]
            result = [KINDS.get(type(first)), first.message, first.text]
        system_out = case.system_out
        if wanted["result"] is not None and result is not None:
            result = [loosely(f"{name} result", a, w) for a, w in zip(result, wanted["result"])]
        check(f"{name} result", result, wanted["result"])
        check(f"{name} system-out", loosely(f"{name} system-out", system_out,
                                            wanted["system_out"]), wanted["system_out"])

    for problem in problems:
        print(f"{report}: {problem}", file=sys.stderr)
    sys.exit(1 if problems else 0)


main()
