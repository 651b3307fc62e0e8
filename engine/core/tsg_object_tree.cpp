// Debug descriptions of the TsgObject level, and the parts of lazy string
// tree nodes that read the object they describe.
#include <cstdint>
#include <cstdio>

#include "engine/core/tsg_chain_walk.h"
#include "engine/core/tsg_controller.h"
#include "engine/core/tsg_object.h"
#include "engine/core/tsg_string_tree.h"

// Describes an object as a tree of strings, either in full or as a lazy node that keeps the
// builder and the object for later. The full form has four strings and, when there are
// controllers, one child listing them, each as its own short description. A lazy node's first
// string is formatted anew on each request, so it shows the object's streamed size at that moment.
TsgStringTreePtr TsgObject::BuildStringTree(bool bFull)
{
    if (!bFull) {
        return std::make_unique<TsgStringTree>(&TsgObject::ExpandStringTree, this, &TsgTypeOf<TsgObject>);
    }
    const bool bControllers = m_spFirstController.Get() != nullptr;
    auto pTree = std::make_unique<TsgStringTree>(4, 0, bControllers ? 1 : 0, 0);
    pTree->SetString(0, TsgFormatTypeName(TsgTypeOf<TsgObject>.GetName(), GetName()));
    pTree->SetString(1, TsgFormatPointer(this, "this ="));
    pTree->SetString(2, TsgFormatPointer(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(m_uId)), "ID   ="));
    pTree->SetString(3, TsgFormatUInt(static_cast<unsigned int>(m_iReferences), "refs ="));
    if (bControllers) {
        // The list node takes its number of children when it is made, so the chain is walked once
        // to count and again to fill.
        int iCount = 0;
        for ([[maybe_unused]] TsgController* p : TsgLinksFrom(m_spFirstController.Get())) {
            ++iCount;
        }
        auto pList = std::make_unique<TsgStringTree>(1, 0, iCount, 0);
        pList->SetString(0, TsgCopyString("Controllers"));
        int i = 0;
        for (TsgController* p : TsgLinksFrom(m_spFirstController.Get())) {
            pList->SetChild(i++, p->BuildStringTree(false));
        }
        pTree->SetChild(0, std::move(pList));
    }
    return pTree;
}

TsgStringTreePtr TsgObject::ExpandStringTree(TsgObject* pObject, bool bFull)
{
    // Named by class so that only the TsgObject level is built; a virtual call would run the
    // override of a derived class instead.
    return pObject == nullptr ? nullptr : pObject->TsgObject::BuildStringTree(bFull);
}

TsgStringTree::TsgStringTree(TsgStringTreeBuilder pBuilder, TsgObject* pObject, const TsgTypeRecord* pRecord)
    : m_pBuilder(pBuilder), m_pObject(pObject)
{
    m_aStrings.push_back(TsgFormatTypeName(pRecord != nullptr ? pRecord->GetName() : "",
                                           pObject != nullptr ? pObject->GetName() : nullptr));
}

const char* TsgStringTree::GetString(int iIndex) const
{
    if (iIndex < 0 || iIndex >= GetStringCount()) {
        return nullptr;
    }
    const char* sText = m_aStrings[static_cast<std::size_t>(iIndex)].get();
    // The header goes into one static buffer, so its text holds only until the next header is
    // asked for, from whichever node; copy it to keep it. A streamed size of 2560 bytes shows as
    // [2.50kb], and text beyond 1023 characters is cut.
    if (iIndex == 0 && m_pObject != nullptr) {
        static char s_sHeader[1024];
        std::snprintf(s_sHeader, sizeof(s_sHeader), "%s [%0.2fkb]", sText != nullptr ? sText : "",
                      static_cast<double>(m_pObject->GetStreamedSize()) / 1024.0);
        return s_sHeader;
    }
    return sText;
}
