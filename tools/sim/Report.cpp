/*
 * Plays every stage with both bots over a range of seeds in forked worker processes, then writes
 * the results as a table in a document, a curve beside it and JSON lines on stdout. The parent
 * collects the stages and cuts the work into jobs; workers draw job numbers from one counter in
 * shared memory and send each run back as a fixed-size record through a pipe of their own. The
 * parent empties the pipes before it waits for the workers, then summarises the records per stage
 * and bot. Lists built from the stages are indexed by position, while the raw runs are indexed by
 * stage number.
 */
#include "tools/sim/Report.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "game/board/StagePointProto.h"
#include "game/board/StageProto.h"
#include "tools/sim/Bot.h"
#include "tools/sim/SimRunner.h"

namespace fs = std::filesystem;

namespace {

// The position here is the bot's number in Job, Record and the Stats arrays. The table, the
// tightness curve and the suggested stars take 0 to be the greedy bot and 1 the random one.
constexpr const char* kBots[] = {"greedy", "random"};
constexpr size_t kBotCount = 2;
// A later report finds its old section by these two exact lines; with either text changed, the
// section would be appended again instead of replaced.
constexpr const char* kBegin = "<!-- bot report: written by blib-sim --report -->";
constexpr const char* kEnd = "<!-- end of bot report -->";

// One run as a worker sends it back over its pipe.
struct Record {
    // Records cross the pipe as raw bytes, so the fields must stay plain values: a pointer or a
    // string would mean nothing in the parent process.
    uint32_t stage = 0;
    uint32_t bot = 0;
    uint32_t ended = 0;
    uint32_t won = 0;
    uint32_t score = 0;
    uint32_t stars = 0;
    uint32_t shots = 0;
};

// A few seeds of one stage and bot: small enough that the workers finish together.
struct Job {
    uint32_t stage;
    uint32_t bot;
    // An offset that is added to the report's seed, not a seed itself.
    uint32_t firstRun;
    uint32_t runs;
};
// 12 runs, for example, become jobs of 5, 5 and 2.
constexpr uint32_t kRunsPerJob = 5;

struct Stats {
    uint32_t runs = 0, wins = 0, unfinished = 0;
    double meanScore = 0, sdScore = 0, meanShots = 0;
    uint32_t medianScore = 0, lowScore = 0, highScore = 0;  // 10th and 90th percentiles
    uint32_t stars[4] = {};
    // The order matters: the tightness reads the element at size / 2 as the median.
    std::vector<uint32_t> winShots;   // shots of each won run, ascending
    std::vector<uint32_t> winScores;  // score of each won run, ascending
    double winRate() const { return runs ? double(wins) / runs : 0; }
};

// Takes a copy because it sorts. The rank is rounded to the nearest element, without
// interpolation: for 10 scores and p = 0.9 the index is int(8.1 + 0.5) = 8, the ninth lowest.
uint32_t percentile(std::vector<uint32_t> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

Stats summarise(const std::vector<Record>& runs) {
    Stats s;
    std::vector<uint32_t> scores;
    for (const Record& r : runs) {
        ++s.runs;
        s.wins += r.won;
        s.unfinished += !r.ended;
        s.meanScore += r.score;
        s.meanShots += r.shots;
        // Anything above 3 stars is counted as 3, which keeps the index inside the array.
        ++s.stars[std::min<uint32_t>(r.stars, 3)];
        scores.push_back(r.score);
        if (r.won) {
            s.winShots.push_back(r.shots);
            s.winScores.push_back(r.score);
        }
    }
    std::sort(s.winShots.begin(), s.winShots.end());
    std::sort(s.winScores.begin(), s.winScores.end());
    // With no runs the zeros stay, and the divisions below are not reached.
    if (!s.runs) return s;
    s.meanScore /= s.runs;
    s.meanShots /= s.runs;
    // Needs the finished mean, hence a second pass over the scores. The sum is divided by the
    // number of runs, not by one less.
    for (uint32_t v : scores) s.sdScore += (v - s.meanScore) * (v - s.meanScore);
    s.sdScore = std::sqrt(s.sdScore / s.runs);
    s.medianScore = percentile(scores, 0.5);
    s.lowScore = percentile(scores, 0.1);
    s.highScore = percentile(scores, 0.9);
    return s;
}

// A worker takes the next job from the shared counter until none is left, each run written to `fd`.
void work(const ReportOptions& o, const std::vector<Job>& jobs, std::atomic<uint32_t>& next, int fd) {
    // Built once per worker and after the fork, so no two processes share a runner.
    SimRunner runner(o.resources);
    // fetch_add hands each job number to one worker only. The counter may end above the number of
    // jobs, since each worker has to draw one number too many to learn that it is done.
    for (uint32_t j; (j = next.fetch_add(1)) < jobs.size();) {
        auto bot = Bot::create(kBots[jobs[j].bot]);
        for (uint32_t i = jobs[j].firstRun; i < jobs[j].firstRun + jobs[j].runs; ++i) {
            const SimRunner::Run r = runner.play(jobs[j].stage, o.seed + i, *bot);
            const Record rec{jobs[j].stage, jobs[j].bot, r.ended, r.won, r.score, r.stars, r.shots};
            // A write that fails or comes up short ends this worker early; the parent then notices
            // the runs it did not get by counting them.
            if (write(fd, &rec, sizeof rec) != ssize_t(sizeof rec)) return;
        }
    }
}

std::string fixed(double v, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Takes a fraction: 0.456 becomes "46%".
std::string percent(double v) { return fixed(100 * v, 0) + "%"; }

const char* modeName(StageMode m) {
    switch (m) {
    case MODE_SAVING: return "rescue";
    case MODE_TOPING: return "top";
    case MODE_TIMING: return "timed";
    case MODE_DOWNING: return "down";
    }
    // Reached only by a value outside the four modes.
    return "?";
}

// Win rate of both bots along the map, gates as dashed lines.
std::string curveSvg(const std::vector<uint32_t>& stages, const std::vector<std::array<Stats, kBotCount>>& stats,
                     const std::vector<uint32_t>& gatesAfter) {
    const double w = 640, h = 240, left = 40, right = 10, top = 14, bottom = 30;
    // The number of gaps between stages, kept at 1 or more so that a map with a single stage does
    // not divide by zero.
    const double n = double(std::max<size_t>(stages.size(), 2) - 1);
    // The plot is 640 - 40 - 10 = 590 wide, so 60 stages with 59 gaps stand 10 apart.
    auto x = [&](size_t i) { return left + (w - left - right) * double(i) / n; };
    // SVG's y grows downwards, hence 1 - rate: a rate of 0.25 lies at 14 + 196 * 0.75 = 161.
    auto y = [&](double rate) { return top + (h - top - bottom) * (1 - rate); };
    std::ostringstream o;
    o << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h << "\" viewBox=\"0 0 "
      << w << ' ' << h << "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    o << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    for (int k = 0; k <= 4; ++k) {
        const double yy = y(k / 4.0);
        o << "<line x1=\"" << left << "\" y1=\"" << yy << "\" x2=\"" << w - right << "\" y2=\"" << yy
          << "\" stroke=\"#ddd\"/><text x=\"" << left - 4 << "\" y=\"" << yy + 4 << "\" text-anchor=\"end\">"
          << k * 25 << "%</text>\n";
    }
    for (size_t i = 0; i < stages.size(); ++i) {
        // Labels the first stage and the multiples of ten, to keep the numbers from running into
        // each other.
        if (stages[i] % 10 != 0 && i != 0) continue;
        o << "<text x=\"" << x(i) << "\" y=\"" << h - bottom + 14 << "\" text-anchor=\"middle\">" << stages[i]
          << "</text>\n";
    }
    for (uint32_t g : gatesAfter) {
        const auto it = std::find(stages.begin(), stages.end(), g);
        // A gate that comes before any stage carries 0, which is not in the list, and gets no
        // line.
        if (it == stages.end()) continue;
        // Half a gap to the right puts the line between the stage before the gate and the one
        // after it.
        const double xx = x(size_t(it - stages.begin())) + (w - left - right) / n / 2;
        o << "<line x1=\"" << xx << "\" y1=\"" << top << "\" x2=\"" << xx << "\" y2=\"" << h - bottom
          << "\" stroke=\"#999\" stroke-dasharray=\"4 3\"/>\n";
    }
    const char* colours[kBotCount] = {"#d04020", "#2060c0"};
    for (size_t b = 0; b < kBotCount; ++b) {
        o << "<polyline fill=\"none\" stroke=\"" << colours[b] << "\" stroke-width=\"2\" points=\"";
        for (size_t i = 0; i < stages.size(); ++i) o << fixed(x(i), 1) << ',' << fixed(y(stats[i][b].winRate()), 1) << ' ';
        o << "\"/>\n<text x=\"" << w - right - 4 << "\" y=\"" << top + 12 + 14 * double(b) << "\" text-anchor=\"end\" fill=\""
          << colours[b] << "\">" << kBots[b] << " bot: win rate</text>\n";
    }
    // Tightness: the share of the budget that the greedy bot's median win uses (timed stages have none).
    o << "<polyline fill=\"none\" stroke=\"#2a9a40\" stroke-width=\"2\" stroke-dasharray=\"6 3\" points=\"";
    for (size_t i = 0; i < stages.size(); ++i) {
        const uint32_t budget = s_stageProtos[stages[i]].shots;
        const auto& won = stats[i][0].winShots;
        // A stage without a budget or without a win adds no point, and the line runs straight from
        // its neighbour on one side to the one on the other.
        if (budget == 0 || won.empty()) continue;
        // A median win of 18 shots from a budget of 30 gives 0.6. The cap at 1 keeps the point
        // inside the plot.
        o << fixed(x(i), 1) << ',' << fixed(y(std::min(1.0, double(won[won.size() / 2]) / budget)), 1) << ' ';
    }
    o << "\"/>\n<text x=\"" << w - right - 4 << "\" y=\"" << top + 12 + 14 * double(kBotCount)
      << "\" text-anchor=\"end\" fill=\"#2a9a40\">tightness: greedy median shots / budget</text>\n";
    o << "<text x=\"" << (w + left) / 2 << "\" y=\"" << h - 4 << "\" text-anchor=\"middle\">stage (dashed: gates)</text>\n";
    o << "</svg>\n";
    return o.str();
}

// Star thresholds from the greedy bot's score spread: its median for two stars, 60% of that for one
// (most players' wins), its 90th percentile for three; rounded to 100.
std::array<uint32_t, 3> suggestedStars(const Stats& greedy) {
    // Never gives less than 100, so a stage with scores near zero still gets thresholds.
    auto round100 = [](double v) { return uint32_t(std::max(100.0, std::round(v / 100) * 100)); };
    uint32_t two = round100(greedy.medianScore);
    // A median of 1240 gives two = 1200 and one = 700, from 744. The cap keeps one star at least
    // 100 below two wherever there is room for that.
    uint32_t one = std::min(round100(0.6 * greedy.medianScore), two > 100 ? two - 100 : 100);
    uint32_t three = std::max(round100(greedy.highScore), two + 100);
    // Very low scores need these steps: with median and 90th percentile at 0 the values are 100,
    // 100 and 200 here, and leave as 100, 200 and 300. Two stars must be settled first, as raising
    // them can catch up with three.
    if (one >= two) two = one + 100;
    if (three <= two) three = two + 100;
    return {one, two, three};
}

std::string table(const std::vector<uint32_t>& stages, const std::vector<std::array<Stats, kBotCount>>& stats) {
    std::ostringstream o;
    // The header, the separator and the rows below must keep the same number of columns, or the
    // table no longer renders as one.
    o << "| stage | mode | shots | greedy win | score mean ± sd | median | stars 0/1/2/3 | shots used | "
         "tightness | random win | random score | random stars 0/1/2/3 | unfinished | stars now | from the spread |\n";
    o << "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (size_t i = 0; i < stages.size(); ++i) {
        const STAGE_PROTO& p = s_stageProtos[stages[i]];
        const Stats& g = stats[i][0];
        const Stats& r = stats[i][1];
        auto split = [](const Stats& s) {
            return std::to_string(s.stars[0]) + "/" + std::to_string(s.stars[1]) + "/" + std::to_string(s.stars[2]) +
                   "/" + std::to_string(s.stars[3]);
        };
        std::string now;
        for (uint32_t v : p.starScores) now += (now.empty() ? "" : " ") + std::to_string(v);
        const auto sug = suggestedStars(g);
        // The same ratio as the dashed curve, but not capped at 1; a dash stands for no budget or
        // no win.
        const std::string tight = p.shots && !g.winShots.empty()
                                      ? fixed(double(g.winShots[g.winShots.size() / 2]) / p.shots, 2)
                                      : std::string("—");
        o << "| " << stages[i] << " | " << modeName(p.mode) << " | "
          << (p.shots ? std::to_string(p.shots) : std::string("∞")) << " | " << percent(g.winRate()) << " | "
          << fixed(g.meanScore, 0) << " ± " << fixed(g.sdScore, 0) << " | " << g.medianScore << " | " << split(g)
          << " | " << fixed(g.meanShots, 1) << " | " << tight << " | " << percent(r.winRate()) << " | " << fixed(r.meanScore, 0)
          << " ± " << fixed(r.sdScore, 0) << " | " << split(r) << " | " << g.unfinished + r.unfinished << " | "
          << now << " | " << sug[0] << " " << sug[1] << " " << sug[2] << " |\n";
    }
    return o.str();
}

bool replaceSection(const fs::path& doc, const std::string& section) {
    std::string text;
    {
        // A document that does not exist reads as empty text and is created below. The inner scope
        // closes the file before the same path is opened again and truncated.
        std::ifstream in(doc);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    const size_t b = text.find(kBegin);
    // The end marker is looked for only after the begin marker, so a stray one earlier in the text
    // is not taken for it.
    const size_t e = b == std::string::npos ? std::string::npos : text.find(kEnd, b);
    const std::string block = std::string(kBegin) + "\n" + section + kEnd;
    // Without a full pair of markers the section goes to the end, and the text already there is
    // kept.
    if (b == std::string::npos || e == std::string::npos) text += (text.empty() ? "" : "\n") + block + "\n";
    else text.replace(b, e + std::string(kEnd).size() - b, block);
    std::ofstream out(doc, std::ios::trunc);
    out << text;
    return bool(out);
}

}  // namespace

int runReport(const ReportOptions& o) {
    std::vector<uint32_t> stages;
    std::vector<uint32_t> gatesAfter;  // the stage number before each gate
    {
        // This runner only serves to find the stages and is gone before the fork; the stage and
        // point tables are still read after that.
        SimRunner runner(o.resources);
        if (!runner.loaded()) {
            std::fprintf(stderr, "blib-sim: cannot read the map and stages in %s\n", o.resources.c_str());
            return 1;
        }
        for (uint32_t s = 1; s < s_stageProtos.size(); ++s)
            if (runner.hasStage(s)) stages.push_back(s);
        // The points are walked in map order, and stageId 0 marks a gate. Points 1, 2, 0, 3 record
        // a gate after stage 2.
        uint32_t last = 0;
        for (const STAGE_POINT_PROTO& p : s_pointProtos) {
            if (p.stageId == 0) gatesAfter.push_back(last);
            else last = p.stageId;
        }
    }
    std::vector<Job> jobs;
    // The slow stages are the late ones: they go first, so that the workers end at about the same time.
    for (auto s = stages.rbegin(); s != stages.rend(); ++s)
        for (uint32_t b = 0; b < kBotCount; ++b)
            for (uint32_t i = 0; i < o.runs; i += kRunsPerJob) jobs.push_back({*s, b, i, std::min(kRunsPerJob, o.runs - i)});
    // 0 asks for one worker per hardware thread; hardware_concurrency may itself return 0 when it
    // cannot tell, hence the lower bound of 1.
    const unsigned jobsWanted = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min<size_t>(jobsWanted, jobs.size());

    const auto started = std::chrono::steady_clock::now();
    std::vector<int> fds;
    std::vector<pid_t> pids;
    // The counter must lie in a shared mapping. In ordinary memory each child would count on its
    // own copy after the fork, and every worker would play all the jobs.
    void* shared = mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return 1;
    auto* next = new (shared) std::atomic<uint32_t>(0);
    // Output still in the buffers would be copied into each child and printed again by the child's
    // own flush.
    std::fflush(nullptr);
    for (size_t w = 0; w < workers; ++w) {
        int p[2];
        if (pipe(p) != 0) return 1;
        const pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            close(p[0]);
            // The fork also copied the parent's read ends of the earlier workers' pipes, which
            // this child has no use for.
            for (int fd : fds) close(fd);
            work(o, jobs, *next, p[1]);
            close(p[1]);
            std::fflush(nullptr);
            // Leaves without the exit handlers and static destructors inherited from the parent.
            // _exit does not flush stdio either, so the flush has to come just before it.
            _exit(0);
        }
        // The parent must give up its write end before it reads, or the pipe would never report
        // its end. Doing it here also keeps the next workers from inheriting it.
        close(p[1]);
        fds.push_back(p[0]);
        pids.push_back(pid);
    }
    std::vector<std::array<std::vector<Record>, kBotCount>> runs(s_stageProtos.size());
    // Pipes are emptied one after the other. A worker whose pipe is full simply blocks until its
    // turn, while the one being read goes on drawing jobs, so the loop always moves on. Waiting
    // for the processes first could hang on such a blocked worker.
    for (int fd : fds) {
        Record rec;
        for (;;) {
            size_t got = 0;
            // A read may return only part of a record, so the bytes are gathered until it is
            // whole. End of file or an error stops it, and a record left incomplete is dropped.
            while (got < sizeof rec) {
                const ssize_t n = read(fd, reinterpret_cast<char*>(&rec) + got, sizeof rec - got);
                if (n <= 0) break;
                got += size_t(n);
            }
            if (got < sizeof rec) break;
            if (rec.stage < runs.size() && rec.bot < kBotCount) runs[rec.stage][rec.bot].push_back(rec);
        }
        close(fd);
    }
    bool workersOk = true;
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A worker that was killed by a signal counts as failed, just like one with a non-zero
        // status.
        workersOk = workersOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    munmap(shared, sizeof(std::atomic<uint32_t>));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    rusage usage{};
    // RUSAGE_CHILDREN covers only children that have been waited for, so this has to follow the
    // waitpid loop.
    getrusage(RUSAGE_CHILDREN, &usage);
    const double cpu = double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec) +
                       (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e6;

    std::vector<std::array<Stats, kBotCount>> stats;
    size_t played = 0, unfinished = 0, missing = 0;
    for (uint32_t s : stages) {
        std::array<Stats, kBotCount> st;
        for (size_t b = 0; b < kBotCount; ++b) {
            // Indexed by stage number, whereas stats gets its entries in the order of stages.
            st[b] = summarise(runs[s][b]);
            played += st[b].runs;
            unfinished += st[b].unfinished;
            // The min keeps the unsigned subtraction from wrapping. With 20 runs asked for and 17
            // received, 3 are missing.
            missing += o.runs - std::min(o.runs, st[b].runs);
            for (const Record& r : runs[s][b])
                if (!r.ended)
                    std::fprintf(stderr, "blib-sim: stage %u, bot %s: a run did not finish\n", s, kBots[b]);
        }
        stats.push_back(st);
    }

    std::ostringstream section;
    section << "\n" << stages.size() << " stages, both bots, " << o.runs << " seeds each (from " << o.seed << "): "
            << played << " levels in " << fixed(wall, 1) << " s on " << workers << " worker processes, "
            << fixed(played / std::max(cpu, 1e-9), 2) << " levels per second per core (" << fixed(cpu, 1)
            << " s of processor time); " << unfinished << " unfinished.\n\n";
    section << "![win rate along the map](levels-curve.svg)\n\n" << table(stages, stats) << "\n";
    const fs::path doc(o.doc);
    // The section links the image by its bare name, so the file must lie in the document's own
    // folder.
    const fs::path svg = doc.parent_path() / "levels-curve.svg";
    {
        std::ofstream out(svg, std::ios::trunc);
        out << curveSvg(stages, stats, gatesAfter);
        if (!out) {
            std::fprintf(stderr, "blib-sim: cannot write %s\n", svg.string().c_str());
            return 1;
        }
    }
    if (!replaceSection(doc, section.str())) {
        std::fprintf(stderr, "blib-sim: cannot write %s\n", doc.string().c_str());
        return 1;
    }
    // The numbers behind the table, one JSON object per stage and bot, for tools that balance from them.
    for (size_t i = 0; i < stages.size(); ++i)
        for (size_t b = 0; b < kBotCount; ++b) {
            const Stats& st = stats[i][b];
            const STAGE_PROTO& p = s_stageProtos[stages[i]];
            std::string shots;
            // Joins the numbers with commas for a JSON array; a stage without wins gives an empty
            // one.
            for (uint32_t v : st.winShots) shots += (shots.empty() ? "" : ",") + std::to_string(v);
            std::string scores;
            for (uint32_t v : st.winScores) scores += (scores.empty() ? "" : ",") + std::to_string(v);
            std::printf("{\"stage\":%u,\"bot\":\"%s\",\"mode\":\"%s\",\"shots\":%u,\"runs\":%u,\"wins\":%u,"
                        "\"median_score\":%u,\"p90_score\":%u,\"mean_score\":%.1f,\"stars\":[%u,%u,%u,%u],"
                        "\"win_shots\":[%s],\"win_scores\":[%s],\"unfinished\":%u}\n",
                        stages[i], kBots[b], modeName(p.mode), unsigned(p.shots), st.runs, st.wins, st.medianScore,
                        st.highScore, st.meanScore, st.stars[0], st.stars[1], st.stars[2], st.stars[3], shots.c_str(),
                        scores.c_str(), st.unfinished);
        }
    // Goes to stderr, so that stdout carries nothing but the JSON lines.
    std::fprintf(stderr, "%zu levels in %.1f s (%zu workers, %.2f levels/s per core), %zu unfinished; wrote %s and %s\n",
                played, wall, workers, played / std::max(cpu, 1e-9), unfinished, doc.string().c_str(),
                svg.string().c_str());
    if (!workersOk || missing) std::fprintf(stderr, "blib-sim: %zu runs missing: a worker failed\n", missing);
    // Unfinished or missing runs make the status 1 even though the document, the curve and the
    // JSON have been written by then.
    return unfinished || missing || !workersOk ? 1 : 0;
}
