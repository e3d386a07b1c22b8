#pragma once
// The version of the match rules. Raise it with every change that makes a
// match play differently from the same start and inputs, and re-record the
// replay fixtures in the same commit: replays of other rules are refused.
constexpr int RULES_VERSION = 1;
