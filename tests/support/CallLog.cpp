// CallLog queries.
#include "tests/support/CallLog.h"

#include <cstring>

// A call is left out when its name equals any entry of skip, compared as text; an empty skip list
// keeps every call.
std::vector<std::string> CallLog::Ops(std::initializer_list<const char*> skip) const {
    std::vector<std::string> ops;
    for (const Call& call : calls) {
        bool skipped = false;
        // The inner loop keeps testing names after a match, but the || keeps skipped true once
        // set.
        for (const char* name : skip) skipped = skipped || call.op == name;
        if (!skipped) ops.push_back(call.op);
    }
    return ops;
}

int CallLog::Count(const std::string& op) const {
    int n = 0;
    for (const Call& call : calls) n += call.op == op ? 1 : 0;
    return n;
}

const Call* CallLog::Find(const std::string& op, int n) const {
    int index = IndexOf(op, n);
    // The pointer points into calls, so it stays valid only until Add grows the vector or Clear
    // empties it.
    return index < 0 ? nullptr : &calls[static_cast<size_t>(index)];
}

std::vector<const Call*> CallLog::All(const std::string& op) const {
    std::vector<const Call*> found;
    for (const Call& call : calls) {
        if (call.op == op) found.push_back(&call);
    }
    return found;
}

int CallLog::IndexOf(const std::string& op, int n) const {
    for (size_t i = 0; i < calls.size(); ++i) {
        // n counts down only on matching calls: over A, B, A with n = 1, the first A takes n to 0
        // and the second A returns 2. A negative n never reaches 0, so the result is -1.
        if (calls[i].op == op && n-- == 0) return static_cast<int>(i);
    }
    return -1;
}
