#include "sequencer/SessionReplacement.h"

#include "sequencer/SequencerHost.h"

void SessionReplacement::setParameter (const juce::String& id, float normalised)
{
    for (auto& p : parameters)
    {
        if (p.id == id)
        {
            p.normalised = normalised;
            return;
        }
    }
    parameters.push_back ({ id, normalised });
}

void SessionReplacement::applyThrough (SequencerHost& host) const
{
    for (const auto& p : parameters)
        host.setParameterNormalised (p.id, p.normalised);

    auto& state = host.getSequencerState();
    const juce::ScopedLock sl (state.lock);
    state.assignFields (sequencer);
    host.setFxSnapshot (fx);
    host.pushFxToEngine (fx.clamped());
    if (replacesConnections)
        for (int from = 0; from < FxBankSnapshot::numEffects; ++from)
            for (int to = 0; to < FxBankSnapshot::numEffects; ++to)
                host.setFxConnection (from, to, connections[(size_t) from][(size_t) to]);
    state.restoreGeneration.fetch_add (1);
}
