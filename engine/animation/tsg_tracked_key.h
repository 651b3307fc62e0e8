#pragma once

// The part of an engine key that tells the track holding it of a change made
// through the key's own members, so that the track stops reading its copy
// of the key fields until it copies them again. A key no track holds tells
// no one.
class TsgTrackedKey {
protected:
    TsgTrackedKey() = default;
    ~TsgTrackedKey() = default;

    void NoteEdit()
    {
        if (m_pStale != nullptr) {
            *m_pStale = true;
        }
    }
    template <class T>
    void SetField(T& rField, const T& value)
    {
        rField = value;
        NoteEdit();
    }

private:
    template <class Key, class Record>
    friend class TsgKeyList;

    bool* m_pStale = nullptr;
};
