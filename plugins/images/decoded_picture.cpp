/*
 * Refuses pictures by their size and keeps the reason a decode failed; size refusals also go
 * through picture_failed, so they never replace an earlier reason.
 */
#include "plugins/images/decoded_picture.h"

bool picture_size_accepted(std::uint64_t uWidth, std::uint64_t uHeight, DecodedImage& out)
{
    if (uWidth == 0 || uHeight == 0)
        return picture_failed(out, "the picture has no pixels (" + std::to_string(uWidth) + " x " +
                                       std::to_string(uHeight) + ")");
    // Testing the sides first keeps the product from wrapping: it is at most 2^28. A 16384 x 1024
    // picture holds exactly 2^24 pixels and passes.
    if (uWidth > MAX_IMAGE_SIDE || uHeight > MAX_IMAGE_SIDE || uWidth * uHeight > MAX_IMAGE_PIXELS)
        return picture_failed(out, std::to_string(uWidth) + " x " + std::to_string(uHeight) +
                                       " pixels is beyond the limit of " + std::to_string(MAX_IMAGE_SIDE) +
                                       " a side and " + std::to_string(MAX_IMAGE_PIXELS) + " in all");
    return true;
}

bool picture_failed(DecodedImage& out, const std::string& reason)
{
    if (out.m_sFailure.empty())
        out.m_sFailure = reason.empty() ? "the decoder gave no reason" : reason;
    return false;
}
