// CallLog: the ordered record of calls that the fake platform and the
// recording renderer share, so tests can compare whole call sequences.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Vec4.h"

// One call with its arguments (and, for queries, its result), sorted by type.
struct Call {
    std::string op;                 // operation name, e.g. "OpenWindow", "DrawText"
    std::vector<int64_t> ints;      // integer and boolean arguments, then results
    std::vector<float> floats;      // float arguments (matrices: 16 elements)
    std::vector<Vec4> vecs;         // Vec4 arguments and the Vec4s of records passed
    std::vector<const void*> ptrs;  // pointer arguments, as passed
    std::string text;               // DrawText: the formatted text
};

class CallLog {
public:
    std::vector<Call> calls;

    void Add(Call call) { calls.push_back(std::move(call)); }
    void Clear() { calls.clear(); }
    size_t Size() const { return calls.size(); }

    // The names of all calls in order, leaving out those named in `skip`.
    std::vector<std::string> Ops(std::initializer_list<const char*> skip = {}) const;
    // How many calls are named `op`.
    int Count(const std::string& op) const;
    // The n-th (from 0) call named `op`, or null.
    const Call* Find(const std::string& op, int n = 0) const;
    // Every call named `op`, in order.
    std::vector<const Call*> All(const std::string& op) const;
    // The position of the n-th call named `op` in `calls`, or -1.
    int IndexOf(const std::string& op, int n = 0) const;
};
