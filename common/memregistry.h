// An in-memory registry for tests: keeps types and sizes exactly, and names
// without regard to case, as Windows does.
#pragma once
#include "registry.h"

#include <functional>
#include <map>

class MemRegistry : public Registry {
public:
    RegKey OpenKey(const std::string& path) override;
    RegKey CreateKey(const std::string& path) override;
    void CloseKey(RegKey key) override;
    bool DeleteKey(const std::string& path) override;
    bool QueryValue(RegKey key, const std::string& name, RegValue& value) override;
    bool SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                  uint32_t size) override;
    bool DeleteValue(RegKey key, const std::string& name) override;
    uint32_t ValueCount(RegKey key) override;
    std::string ErrorText() const override;

    // A registry that gives out: after this many more changes (keys created or
    // deleted, values set or deleted) every change fails, as when the disk is
    // full or the program dies part-way. Reads still work.
    void FailAfter(size_t changes) { changesLeft_ = changes; failing_ = true; }
    void StopFailing() { failing_ = false; }
    size_t Changes() const { return changes_; }
    // Called after every change that took place, to look at the registry at
    // each moment a reader could.
    std::function<void()> afterChange;

    bool KeyExists(const std::string& path) const;
    // Values of a key, by lower-case name; empty when the key is missing.
    std::map<std::string, RegValue> Values(const std::string& path) const;
    size_t OpenKeys() const { return handles_.size(); }

private:
    std::map<std::string, std::map<std::string, RegValue>> keys_;  // lower-case paths and names
    std::map<RegKey, std::string> handles_;
    RegKey nextHandle_ = 1;
    size_t changes_ = 0;
    size_t changesLeft_ = 0;
    bool failing_ = false;
    std::map<std::string, RegValue>* KeyOf(RegKey key);
    bool MayChange();
    void Changed();
};
