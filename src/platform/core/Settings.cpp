/*
 * Keeps the settings as one JSON tree and finds values in it by dotted key. load and loadText
 * replace the whole tree, or leave an empty object on failure so that reads fall back to their
 * defaults. Getters walk the tree through at(), which changes nothing, and setters through slot(),
 * which creates the levels it needs.
 */
#include "platform/core/Settings.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"

namespace kerb {

using nlohmann::json;

struct Settings::Impl {
    json root = json::object();

    // For "links.store" the first turn finds "links" and leaves "store", the second finds "store"
    // and leaves nothing, so that value is returned. Null means a part is missing or its parent is
    // not an object. An empty key gives the root.
    const json* at(std::string_view key) const {
        const json* cur = &root;
        while (!key.empty()) {
            const size_t dot = key.find('.');
            const std::string part(key.substr(0, dot));
            if (!cur->is_object()) return nullptr;
            auto it = cur->find(part);
            if (it == cur->end()) return nullptr;
            cur = &*it;
            // The last part needs its own case: npos + 1 wraps to 0, so substr would return the
            // same key and the loop would look for it again one level down.
            key = dot == std::string_view::npos ? std::string_view{} : key.substr(dot + 1);
        }
        return cur;
    }
    // A plain value in the way is replaced by an object: setting "a.b" while "a" is 5 loses the 5.
    json& slot(std::string_view key) {
        json* cur = &root;
        while (true) {
            const size_t dot = key.find('.');
            const std::string part(key.substr(0, dot));
            if (!cur->is_object()) *cur = json::object();
            cur = &(*cur)[part];
            if (dot == std::string_view::npos) return *cur;
            key = key.substr(dot + 1);
        }
    }
};

Settings& Settings::get() {
    static Settings s;
    return s;
}

Settings::Settings() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Settings::~Settings() = default;

bool Settings::load(const std::filesystem::path& file) {
    // Recorded before any check, so file() names the path even when the load fails.
    file_ = file;
    std::error_code ec;
    if (const auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxFileBytes) {
        Log::line("settings file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MB, using defaults: " + file.string());
        // Clearing the tree stops values from an earlier load showing through.
        impl_->root = json::object();
        return false;
    }
    std::ifstream in(file);
    if (!in) {
        Log::line("settings file not found, using defaults: " + file.string());
        impl_->root = json::object();
        return false;
    }
    json j = json::parse(in, nullptr, false);
    // Valid JSON with another top level, such as [1, 2], is refused too, since dotted keys need an
    // object to start from.
    if (j.is_discarded() || !j.is_object()) {
        Log::line("settings file is not valid JSON, using defaults: " + file.string());
        impl_->root = json::object();
        return false;
    }
    impl_->root = std::move(j);
    return true;
}

bool Settings::loadText(std::string_view text) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        impl_->root = json::object();
        return false;
    }
    impl_->root = std::move(j);
    return true;
}

std::string Settings::getString(std::string_view key, std::string_view def) const {
    const json* j = impl_->at(key);
    return j && j->is_string() ? j->get<std::string>() : std::string(def);
}

double Settings::getNumber(std::string_view key, double def) const {
    const json* j = impl_->at(key);
    return j && j->is_number() ? j->get<double>() : def;
}

// 2.9 gives 2 and -2.9 gives -2; the text "3" is not a number and gives def.
int Settings::getInt(std::string_view key, int def) const {
    const json* j = impl_->at(key);
    if (!j || !j->is_number()) return def;
    // The upper test is against max + 1 so that, with a 32-bit int, 2147483647.5 still passes and
    // truncates to 2147483647.
    const double v = j->get<double>();
    // Converting a double outside int's range is undefined; such a value is a typo, not a setting.
    if (!std::isfinite(v) || v < static_cast<double>(std::numeric_limits<int>::min()) ||
        v >= static_cast<double>(std::numeric_limits<int>::max()) + 1.0) {
        Log::line("settings: " + std::string(key) + " = " + j->dump() + " is out of range, using " + std::to_string(def));
        return def;
    }
    return static_cast<int>(v);
}

bool Settings::getBool(std::string_view key, bool def) const {
    const json* j = impl_->at(key);
    return j && j->is_boolean() ? j->get<bool>() : def;
}

// Names come in the sorted order of the library's default object type, not in file order. A
// missing key or a plain value gives an empty list.
std::vector<std::string> Settings::keysUnder(std::string_view key) const {
    std::vector<std::string> out;
    const json* j = key.empty() ? &impl_->root : impl_->at(key);
    if (j && j->is_object())
        for (auto it = j->begin(); it != j->end(); ++it) out.push_back(it.key());
    return out;
}

// The stored type decides which getter sees the value: after setString of "5", getInt still gives
// its default.
void Settings::setString(std::string_view key, std::string_view value) { impl_->slot(key) = std::string(value); }
void Settings::setNumber(std::string_view key, double value) { impl_->slot(key) = value; }
void Settings::setBool(std::string_view key, bool value) { impl_->slot(key) = value; }

}  // namespace kerb
