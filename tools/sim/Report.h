#pragma once
#include <cstdint>
#include <string>

// `blib-sim --report DOC`: every stage played by both bots over many seeds, spread over worker
// processes, and the outcome written into DOC's bot-report section (a table) with the difficulty curve
// beside it (DOC's folder, "levels-curve.svg"). Exit 1 when any run did not finish.
struct ReportOptions {
    std::string resources;  // the built Resources folder
    std::string doc;        // the Markdown file whose bot-report section is replaced (or appended)
    uint32_t runs = 40;     // per stage and bot
    uint32_t seed = 1;      // runs use seed, seed + 1, ...
    unsigned jobs = 0;      // worker processes; 0 = one per core
};

int runReport(const ReportOptions& options);
