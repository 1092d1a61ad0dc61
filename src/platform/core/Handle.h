#pragma once
// Generation-checked handles: a reference kept across frames can tell a destroyed target from a
// live one, so a late call to a dead object is dropped instead of touching freed memory.
#include <cstdint>
#include <vector>

#include "platform/core/Log.h"

namespace kerb {

struct Handle {
    uint32_t index = 0;
    uint32_t gen = 0;  // 0 is never issued, so a default handle is null
    explicit operator bool() const { return gen != 0; }
    bool operator==(const Handle&) const = default;
};

template <class T>
class SlotTable {
public:
    Handle add(T* p) {
        uint32_t i;
        if (!free_.empty()) {
            i = free_.back();
            free_.pop_back();
        } else {
            i = static_cast<uint32_t>(slots_.size());
            slots_.push_back({});
        }
        auto& s = slots_[i];
        s.ptr = p;
        if (++s.gen == 0) s.gen = 1;
        return {i, s.gen};
    }
    void remove(Handle h) {
        KERB_INVARIANT(h.index < slots_.size() && slots_[h.index].gen == h.gen, "a slot is freed once, by its live handle");
        if (h.index < slots_.size() && slots_[h.index].gen == h.gen) {
            slots_[h.index].ptr = nullptr;
            if (++slots_[h.index].gen == 0) slots_[h.index].gen = 1;
            free_.push_back(h.index);
        }
    }
    T* get(Handle h) const {
        if (h.gen == 0 || h.index >= slots_.size()) return nullptr;
        const auto& s = slots_[h.index];
        return s.gen == h.gen ? s.ptr : nullptr;
    }

private:
    struct Slot {
        T* ptr = nullptr;
        uint32_t gen = 0;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

}  // namespace kerb
