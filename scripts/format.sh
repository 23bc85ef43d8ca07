#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Formats every C++ source of the project in place with the house style.
set -euo pipefail
cd "$(dirname "$0")/.."
find app files kinematics render studio haptics tools tests bench -name '*.cpp' -o -name '*.hpp' | xargs clang-format -i --style=file
