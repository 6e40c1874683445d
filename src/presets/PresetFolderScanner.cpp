/*
 * Lists the user's preset folder on a background thread and skims only files that are new or
 * changed since the `known` snapshot. Rows go to the caller in batches through a queue guarded by
 * a mutex. After each push the thread calls batchReady, and the consumer pulls batches with
 * takeBatch. The final batch is marked last and carries every path found, so files that have
 * disappeared can be noticed. start stops any earlier scan before it resets the state.
 */
#include "presets/PresetFolderScanner.h"

#include "presets/BoundedFileRead.h"
#include "presets/PresetDocumentSkim.h"
#include "presets/PresetManager.h"
#include "presets/PresetSearch.h"

namespace
{
// Long enough for the file being parsed to finish (a preset reads in a millisecond or two).
constexpr int stopTimeoutMs = 5000;
}

// `ready` is called on the scan thread.
PresetFolderScanner::PresetFolderScanner (std::function<void()> ready)
    : juce::Thread ("ZELVORA preset scan"), batchReady (std::move (ready))
{
}

PresetFolderScanner::~PresetFolderScanner()
{
    stop();
}

// Stopping first keeps a running scan from seeing `folder` and `known` change mid-walk. `scanning`
// is set before the thread starts, so callers see it as true at once.
void PresetFolderScanner::start (const juce::File& f, KnownFiles k)
{
    stop();
    folder = f;
    known = std::move (k);
    parsed.store (0);
    scanning.store (true);
    startThread (juce::Thread::Priority::background);
}

// Waits up to five seconds for the thread. Clearing the queue afterwards drops batches from the
// stopped scan.
void PresetFolderScanner::stop()
{
    stopThread (stopTimeoutMs);
    scanning.store (false);
    const std::lock_guard<std::mutex> lock (queueLock);
    queue.clear();
}

// Returns batches in the order they were pushed, and false when none is waiting.
bool PresetFolderScanner::takeBatch (Batch& batch)
{
    const std::lock_guard<std::mutex> lock (queueLock);
    if (queue.empty())
        return false;
    batch = std::move (queue.front());
    queue.pop_front();
    return true;
}

void PresetFolderScanner::push (Batch&& batch)
{
    {
        const std::lock_guard<std::mutex> lock (queueLock);
        queue.push_back (std::move (batch));
    }
    // Called after the lock is released, so the callback can call takeBatch on the same
    // non-recursive mutex without deadlocking.
    if (batchReady)
        batchReady();
}

void PresetFolderScanner::run()
{
    Batch batch;
    std::vector<juce::String> found;
    if (folder.isDirectory())
    {
        // Hidden files are left out (a half-written preset is a hidden temporary file), and a
        // folder linked into itself is entered once.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, PresetManager::wildcard,
                                                                juce::File::findFiles | juce::File::ignoreHiddenFiles,
                                                                juce::File::FollowSymlinks::noCycles))
        {
            // Leaving here pushes no final batch. stop clears `scanning`.
            if (threadShouldExit())
                return;
            const auto& file = entry.getFile();
            const auto path = file.getFullPathName();
            found.push_back (path);

            // A file whose modification time, in milliseconds, and size both match is skipped. It
            // is still recorded in `found`.
            const auto it = known.find (path);
            if (it != known.end() && it->second.modified == entry.getModificationTime().toMilliseconds()
                && it->second.bytes == entry.getFileSize())
                continue;

            batch.rows.push_back (readRow (file, folder));
            parsed.fetch_add (1);
            if ((int) batch.rows.size() >= rowsPerBatch)
            {
                push (std::move (batch));
                batch = {};
            }
        }
    }
    // An exit asked for after the walk also suppresses the final batch.
    if (threadShouldExit())
        return;
    batch.last = true;
    batch.found = std::move (found);
    push (std::move (batch));
    // Cleared only after the last batch is queued.
    scanning.store (false);
}

std::string PresetFolderScanner::searchTextFor (const PresetInfo& info)
{
    // Tags are joined with spaces into one field.
    return PresetSearch::haystack ({ info.name, info.category, info.tags.joinIntoString (" "), info.author, info.comment });
}

// The key is the path relative to the user folder, with forward slashes. For example, "Bass\X"
// becomes "Bass/X" after the prefix.
PresetRow PresetFolderScanner::readRow (const juce::File& file, const juce::File& userFolder)
{
    PresetRow row;
    row.source = PresetRow::Source::user;
    row.file = file;
    row.modified = file.getLastModificationTime().toMilliseconds();
    row.bytes = file.getSize();
    row.key = PresetRow::userKeyPrefix + file.getRelativePathFrom (userFolder).replaceCharacter ('\\', '/');

    const auto name = file.getFileNameWithoutExtension();
    juce::String problem;
    juce::MemoryBlock data;
    if (! readBoundedFile (file, PresetManager::maxPresetFileBytes, data))
        problem = "not a preset (unreadable or larger than 4 MB)";
    // A skim, not a whole parse: the list needs the description and whether the file is whole.
    if (problem.isNotEmpty() || ! PresetDocumentSkim::read (data, name, row.info, problem))
    {
        // Listed by its file name among the user's presets, with the reason a load would give.
        row.info.name = name;
        // A file that fails is still listed, under its file name and carrying the problem text.
        row.problem = problem;
    }
    // The search and sort text are built from whatever info ended up in the row, including for
    // rows with a problem.
    row.searchText = searchTextFor (row.info);
    row.sortName = PresetSearch::fold (row.info.name);
    return row;
}
