/*
 * Holds, edits and prints a tree of debug texts in which each node owns its strings and children
 * through unique pointers. Setting an entry grows the list when needed and hands the previous
 * entry back to the caller. Lazy children stay as bare headers until ExpandChild swaps in the node
 * their builder makes. Printing and destruction walk the tree with explicit lists instead of
 * recursion, so depth costs heap and not call stack.
 */
#include "engine/core/tsg_string_tree.h"

#include <utility>

namespace {

// Makes the index valid and does not shrink the list. Index 5 in a shorter list gives 6 entries
// with a growth of 0 or 1, and 9 with a growth of 4. New entries are null.
template <typename T>
void growTo(std::vector<T>& aEntries, int iIndex, int iGrowth)
{
    const size_t uIndex = static_cast<size_t>(iIndex);
    if (uIndex < aEntries.size()) {
        return;
    }
    size_t uSize = uIndex + 1;
    if (iGrowth > 1) {
        uSize = uIndex + static_cast<size_t>(iGrowth);
    }
    aEntries.resize(uSize);
}

void writeSpaces(std::FILE* pFile, int iCount)
{
    for (int i = 0; i < iCount; ++i) {
        std::fputc(' ', pFile);
    }
}

} // namespace

// Negative counts are taken as 0. The entries start out null, so readers have to expect gaps.
TsgStringTree::TsgStringTree(int iStringCount, int iStringGrowth, int iChildCount, int iChildGrowth)
    : m_aStrings(static_cast<size_t>(iStringCount > 0 ? iStringCount : 0)),
      m_iStringGrowth(iStringGrowth),
      m_aChildren(static_cast<size_t>(iChildCount > 0 ? iChildCount : 0)),
      m_iChildGrowth(iChildGrowth)
{
}

TsgStringTree::~TsgStringTree()
{
    // Children are let go from a list of our own, each emptied first, so a
    // tree of any depth takes no stack.
    std::vector<TsgStringTreePtr> aPending;
    for (TsgStringTreePtr& child : m_aChildren) {
        if (child) {
            aPending.push_back(std::move(child));
        }
    }
    while (!aPending.empty()) {
        // The node's children move to the pending list before it dies at the end of this turn, so
        // its own destructor finds nothing left to release.
        TsgStringTreePtr node = std::move(aPending.back());
        aPending.pop_back();
        for (TsgStringTreePtr& child : node->m_aChildren) {
            if (child) {
                aPending.push_back(std::move(child));
            }
        }
    }
}

TsgText TsgStringTree::SetString(int iIndex, TsgText text)
{
    if (iIndex < 0) {
        return text;
    }
    growTo(m_aStrings, iIndex, m_iStringGrowth);
    return std::exchange(m_aStrings[static_cast<size_t>(iIndex)], std::move(text));
}

TsgStringTreePtr TsgStringTree::SetChild(int iIndex, TsgStringTreePtr child)
{
    if (iIndex < 0) {
        return child;
    }
    growTo(m_aChildren, iIndex, m_iChildGrowth);
    // The parent is set before the move below, which leaves child null.
    if (child) {
        child->m_pParent = this;
    }
    TsgStringTreePtr previous = std::exchange(m_aChildren[static_cast<size_t>(iIndex)], std::move(child));
    // The replaced child may outlive this node in the caller's hands, so it must not keep pointing
    // here.
    if (previous) {
        previous->m_pParent = nullptr;
    }
    return previous;
}

TsgStringTree* TsgStringTree::GetChild(int iIndex) const
{
    if (iIndex < 0 || static_cast<size_t>(iIndex) >= m_aChildren.size()) {
        return nullptr;
    }
    return m_aChildren[static_cast<size_t>(iIndex)].get();
}

bool TsgStringTree::ExpandChild(int iIndex)
{
    TsgStringTree* pChild = GetChild(iIndex);
    if (pChild == nullptr || !pChild->IsLazy()) {
        return false;
    }
    TsgStringTreePtr full = pChild->m_pBuilder(pChild->m_pObject, true);
    // When the builder gives nothing, the lazy node stays in place and can be expanded later.
    if (!full) {
        return false;
    }
    // The lazy node is released here, after its builder has run.
    SetChild(iIndex, std::move(full));
    return true;
}

void TsgStringTree::PrintOwn(std::FILE* pFile, int iDepth, int iIndent) const
{
    // Depth 2 with an indent of 3 gives 6 blanks; a depth or indent of 0 or less gives none.
    const int iLead = iDepth > 0 && iIndent > 0 ? iDepth * iIndent : 0;
    writeSpaces(pFile, iLead);
    // "9:  " and "10: " are both four characters wide, which matches the extra 4 blanks before the
    // field lines below.
    std::fprintf(pFile, iDepth >= 10 ? "%d: " : "%d:  ", iDepth);
    // The header as stored: a lazy node is neither expanded nor sized.
    if (m_aStrings.empty() || !m_aStrings[0]) {
        std::fputs("<no header>\n", pFile);
    } else {
        std::fprintf(pFile, "%s\n", m_aStrings[0].get());
    }
    for (size_t i = 1; i < m_aStrings.size(); ++i) {
        // Entries a class allotted but never set are left out.
        if (!m_aStrings[i]) {
            continue;
        }
        writeSpaces(pFile, iLead + 4);
        std::fprintf(pFile, "%s\n", m_aStrings[i].get());
    }
}

void TsgStringTree::Print(std::FILE* pFile, int iDepth, int iIndent) const
{
    // Depth first from a stack of our own: each node, then its children in
    // order, at any depth.
    struct Visit {
        const TsgStringTree* m_pNode;
        int m_iDepth;
        // Where to go on in this node's children once the walk returns from a subtree.
        size_t m_uNextChild;
    };
    std::vector<Visit> aStack{{this, iDepth, 0}};
    // The starting node is printed here because the loop prints a node at the moment its parent
    // reaches it.
    PrintOwn(pFile, iDepth, iIndent);
    while (!aStack.empty()) {
        Visit& visit = aStack.back();
        const std::vector<TsgStringTreePtr>& aChildren = visit.m_pNode->m_aChildren;
        // Skips child slots that were allotted but are empty.
        while (visit.m_uNextChild < aChildren.size() && !aChildren[visit.m_uNextChild]) {
            ++visit.m_uNextChild;
        }
        if (visit.m_uNextChild == aChildren.size()) {
            aStack.pop_back();
            continue;
        }
        // The position moves on before the descent; otherwise the walk would enter the same child
        // again on its return.
        const TsgStringTree* pChild = aChildren[visit.m_uNextChild++].get();
        const int iChildDepth = visit.m_iDepth + 1;
        pChild->PrintOwn(pFile, iChildDepth, iIndent);
        // This may reallocate the stack and leave visit dangling, so the child's pointer and depth
        // were taken out beforehand.
        aStack.push_back({pChild, iChildDepth, 0});
    }
}

bool TsgStringTree::Save(const char* sFileName, int iIndent) const
{
    if (sFileName == nullptr) {
        return false;
    }
    std::FILE* pFile = std::fopen(sFileName, "w");
    if (pFile == nullptr) {
        return false;
    }
    Print(pFile, 0, iIndent);
    // The error flag is read before fclose, after which the stream is gone. fclose runs even when
    // writing failed, and its own result counts because it flushes the last buffered text.
    const bool bWritten = std::ferror(pFile) == 0;
    const bool bClosed = std::fclose(pFile) == 0;
    return bWritten && bClosed;
}
