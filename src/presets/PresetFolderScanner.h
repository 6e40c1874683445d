#pragma once

#include "presets/PresetRow.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

// Reads the user's preset folder on a thread of its own, so a folder of thousands of presets
// never holds up the window: every ".zelvora" file below the folder is listed, the new and
// changed ones are parsed (each once), and their rows are queued in small batches for the owner
// to take on the message thread one at a time. The last batch of a scan names every file found,
// so the owner can drop the rows of files that went.
class PresetFolderScanner : private juce::Thread
{
public:
    // Rows per batch: a batch is taken in well under a millisecond, and 2,000 files make about
    // sixty of them.
    static constexpr int rowsPerBatch = 32;

    struct Known
    {
        juce::int64 modified = 0, bytes = 0;
    };
    using KnownFiles = std::map<juce::String, Known>;   // by full path

    struct Batch
    {
        std::vector<PresetRow> rows;             // files that are new or changed since they were listed
        bool last = false;
        std::vector<juce::String> found;         // last batch only: the full path of every file found
    };

    // `batchReady` runs on the scanning thread after each batch is queued (it must not wait).
    explicit PresetFolderScanner (std::function<void()> batchReady);
    ~PresetFolderScanner() override;

    // Scans the folder again, from the start: a scan still running is abandoned with its queue.
    // Files listed in `known` with the same time and size are not parsed again.
    void start (const juce::File& folder, KnownFiles known);
    // Stops a running scan and forgets what it queued.
    void stop();
    bool isScanning() const noexcept { return scanning.load(); }
    // Files the current (or last) scan parsed: new and changed ones only.
    int getFilesParsed() const noexcept { return parsed.load(); }

    // The next waiting batch, if any (message thread).
    bool takeBatch (Batch& batch);

    // One file read as a row of the list, as a load would read it (any thread).
    static PresetRow readRow (const juce::File& file, const juce::File& folder);
    // The haystack a row is searched in.
    static std::string searchTextFor (const PresetInfo& info);

private:
    void run() override;
    void push (Batch&& batch);

    std::function<void()> batchReady;
    juce::File folder;
    KnownFiles known;
    std::atomic<bool> scanning { false };
    std::atomic<int> parsed { 0 };

    std::mutex queueLock;
    std::deque<Batch> queue;

    JUCE_DECLARE_NON_COPYABLE (PresetFolderScanner)
};
