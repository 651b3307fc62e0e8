#include "player/sdk/anim_key_edits.h"

#include "player/sdk/anim_key.h"

void AnimKeyEditsC::note(const AnimKeyC* key)
{
    // Listed before it is counted, so the list's start differs from any
    // start the key saw before.
    if (key->m_oEdits.listed_from != m_iListFrom) {
        key->m_oEdits.listed_from = m_iListFrom;
        m_aListed.push_back(key);
    }
    m_iEdits.fetch_add(1, std::memory_order_relaxed);
}
