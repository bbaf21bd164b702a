#pragma once

// Helpers shared by the intake tests: the kit's scratch fixtures under the intake's names.

#include "toolcheck/kit_test_support.hpp"
#include "toolcheck/must_succeed.hpp"
#include "toolcheck/scratch_dir.hpp"

namespace intake {

using toolcheck::must_prepare;
using toolcheck::must_succeed;
using toolcheck::PathError;
using toolcheck::ScratchDir;

namespace test_support {

using toolcheck::test_support::make_scratch;
using toolcheck::test_support::ScopedScratchBase;
using toolcheck::test_support::test_scratch_base;
using toolcheck::test_support::utf8;

}  // namespace test_support
}  // namespace intake
