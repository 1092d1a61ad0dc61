#pragma once
// A console reporter that also keeps each benchmark's first run, so a program's summary can
// print ratios against a baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kerb::bench {

class Recorder : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && !runs_.count(run.benchmark_name())) runs_.emplace(run.benchmark_name(), run);
        ConsoleReporter::ReportRuns(runs);
    }
    const Run* find(const std::string& name) const {
        const auto it = runs_.find(name);
        return it == runs_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Run> runs_;
};

}  // namespace kerb::bench
