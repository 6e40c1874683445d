#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>

// Work that a host thread asks for but that belongs to the message thread (the sequencer model
// taking a restore). Requests gather in one word and run together on the message thread; one
// still waiting when the instance goes is cancelled with it. Never from the audio thread:
// posting a message takes the message queue's lock.
class MessageThreadHandover : private juce::AsyncUpdater
{
public:
    enum Request : std::uint32_t
    {
        modelTakesRestore = 1u << 0
    };

    // Runs on the message thread with the requests raised since the last run.
    explicit MessageThreadHandover (std::function<void (std::uint32_t)> handler) : run (std::move (handler)) {}
    ~MessageThreadHandover() override { cancelPendingUpdate(); }

    void request (std::uint32_t requests)
    {
        pending.fetch_or (requests);
        triggerAsyncUpdate();
    }

    // Forgets what waits (the instance is going).
    void cancel()
    {
        cancelPendingUpdate();
        pending.store (0);
    }

    // True on the message thread, or where there is none (a command-line host, the renderer).
    static bool isMessageThread()
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager == nullptr || messageManager->isThisTheMessageThread();
    }

private:
    void handleAsyncUpdate() override
    {
        if (const auto requests = pending.exchange (0); requests != 0)
            run (requests);
    }

    std::function<void (std::uint32_t)> run;
    std::atomic<std::uint32_t> pending { 0 };
};
