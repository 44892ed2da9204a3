#pragma once

#include <QString>

struct PeekListing;
struct PeekReadBudget;

// Fills `listing` (all but archiveSize) from the headers libarchive reads in the file at `path`
// (`fileName` names a single compressed stream and its label). Reads every format libarchive knows
// except mtree manifests, and takes a stream that no filter decoded for no archive at all, so that
// plain text is never listed as files named after its lines. Stops, with a partial list, once the read
// has spent `budget`: what it decompressed (headers and data), its time, or its memory, which is capped
// while the read lasts (see PeekAddressSpaceCap). Never throws.
void readWithLibarchive(const QString& path, const QString& fileName, const PeekReadBudget& budget,
                        PeekListing& listing);
