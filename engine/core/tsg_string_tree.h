#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/tsg_color_rgb.h"
#include "engine/math/tsg_matrix3f.h"
#include "engine/math/tsg_quaternionf.h"
#include "engine/math/tsg_vector2f.h"
#include "engine/math/tsg_vector3f.h"

class TsgObject;
class TsgTypeRecord;
class TsgStringTree;

// An owned, NUL-terminated text; empty means none.
using TsgText = std::unique_ptr<char[]>;
using TsgStringTreePtr = std::unique_ptr<TsgStringTree>;
// Builds an object's node for one class level; bFull asks for every line.
using TsgStringTreeBuilder = TsgStringTreePtr (*)(TsgObject* pObject, bool bFull);

// Debug description of an object: a header line (string 0), one line per
// field and children. A lazy node stands for a part that is built only when
// a viewer expands it.
class TsgStringTree {
public:
    // A full node with the given numbers of empty entries.
    TsgStringTree(int iStringCount, int iStringGrowth, int iChildCount, int iChildGrowth);
    // A lazy node: the header of record and object name, no children. It
    // reads the object, so its definition lives with the object system.
    TsgStringTree(TsgStringTreeBuilder pBuilder, TsgObject* pObject, const TsgTypeRecord* pRecord);
    ~TsgStringTree();

    TsgStringTree(const TsgStringTree&) = delete;
    TsgStringTree& operator=(const TsgStringTree&) = delete;

    // Stores the text and answers the previous one. Growing past the end
    // adds the growth beyond the index. A negative index stores nothing and
    // hands the text back.
    TsgText SetString(int iIndex, TsgText text);
    // As SetString for children; also makes this node the child's parent.
    TsgStringTreePtr SetChild(int iIndex, TsgStringTreePtr child);

    // The text at the index or none. Index 0 of a lazy node answers the
    // header with the object's streamed size in a buffer that the next call
    // overwrites; that needs the object, so it is defined with the object
    // system.
    const char* GetString(int iIndex) const;
    TsgStringTree* GetChild(int iIndex) const;
    int GetStringCount() const { return static_cast<int>(m_aStrings.size()); }
    int GetChildCount() const { return static_cast<int>(m_aChildren.size()); }
    TsgStringTree* GetParent() const { return m_pParent; }
    TsgObject* GetObject() const { return m_pObject; }
    TsgStringTreeBuilder GetBuilder() const { return m_pBuilder; }
    bool IsLazy() const { return m_pObject != nullptr && m_pBuilder != nullptr; }

    // Replaces a lazy child by its object's full node; false when the child
    // is not lazy or its builder answers none.
    bool ExpandChild(int iIndex);

    void Print(std::FILE* pFile, int iDepth, int iIndent) const;
    // Prints the tree at depth 0 to a new text file; false when the file
    // cannot be opened, written or closed.
    bool Save(const char* sFileName, int iIndent) const;

private:
    // The node's own lines, without its children.
    void PrintOwn(std::FILE* pFile, int iDepth, int iIndent) const;

    std::vector<TsgText> m_aStrings;
    int m_iStringGrowth = 0;
    std::vector<TsgStringTreePtr> m_aChildren;
    int m_iChildGrowth = 0;
    TsgStringTreeBuilder m_pBuilder = nullptr;
    TsgObject* m_pObject = nullptr;
    TsgStringTree* m_pParent = nullptr;
};

// Formatting helpers: each answers a new text of exactly the length it
// needs; those with a label give the label, a blank and the value.
TsgText TsgCopyString(const char* sText);
// "name <object>", or the type name alone for an unnamed object.
TsgText TsgFormatTypeName(const char* sTypeName, const char* sObjectName);
TsgText TsgFormatPointer(const void* pValue, const char* sLabel);
TsgText TsgFormatUInt(unsigned int uValue, const char* sLabel);
TsgText TsgFormatInt(int iValue, const char* sLabel);
TsgText TsgFormatULong(unsigned long uValue, const char* sLabel);
TsgText TsgFormatLong(long iValue, const char* sLabel);
TsgText TsgFormatUShort(std::uint16_t uValue, const char* sLabel);
TsgText TsgFormatShort(std::int16_t iValue, const char* sLabel);
TsgText TsgFormatUByte(std::uint8_t uValue, const char* sLabel);
TsgText TsgFormatChar(const char* sLabel, char cValue);
TsgText TsgFormatBool(bool bValue, const char* sLabel);
TsgText TsgFormatString(const char* sLabel, const char* sText);
// The table's entry at the index; an index outside the table shows the
// number itself.
TsgText TsgFormatListItem(int iIndex, std::span<const char* const> aTable, const char* sLabel);
TsgText TsgFormatFloat(const char* sLabel, float fValue);
TsgText TsgFormatDouble(const char* sLabel, double dValue);
TsgText TsgFormatVector2f(const TsgVector2f& v, const char* sLabel);
TsgText TsgFormatVector3f(const TsgVector3f& v, const char* sLabel);
TsgText TsgFormatSphere(const TsgVector3f& centre, float fRadius, const char* sLabel);
TsgText TsgFormatQuaternion(const TsgQuaternionf& q, const char* sLabel);
TsgText TsgFormatColorRGB(const TsgColorRGB& c, const char* sLabel);
TsgText TsgFormatMatrix3(const TsgMatrix3f& m, const char* sLabel);
// "%f", or "INFINITY" / "-INFINITY" at or beyond FLT_MAX.
TsgText TsgFormatFloatText(float fValue);
// "%f", or "INFINITY" / "-INFINITY" at or beyond DBL_MAX.
TsgText TsgFormatDoubleText(double dValue);
