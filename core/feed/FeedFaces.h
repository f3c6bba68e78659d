#pragma once

#include "core/feed/FeedFace.h"
#include "core/kaofile/Face.h"
#include "core/kaofile/FaceFormat.h"

#include <cstddef>
#include <string>
#include <vector>

// Every face the exports write, in their order (favourites first within a
// reading), as text.
struct FeedFaces {
    std::vector<FeedFace> faces;
    // Faces whose bytes are not text in the face file's encoding, or empty.
    std::size_t notText = 0;
};

// Reads the category and face files once each. Throws FileError.
FeedFaces CollectFeedFaces(const std::string& bunruiFile, const std::string& kaoFile, FaceFormat format,
                           const std::vector<Face>& favorites);
