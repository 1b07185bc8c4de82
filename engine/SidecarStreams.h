// WSL sidecar files as streams (see platform/SidecarFile.h): with the option on, a regular file
// NAME:Zone.Identifier beside the regular file NAME is NAME's Zone.Identifier stream, and one
// without a regular file NAME beside it is a Zone.Identifier stream of its own, its content
// being the stream. A sidecar that is a link, a folder or anything else is no stream.
#pragma once

#include <string>
#include <string_view>

#include "engine/ads.h"
#include "platform/FileSystem.h"

// The type text of a sidecar stream, as wide as StreamTypeName's.
inline const std::string SidecarTypeName = "Begleitdatei  ";

bool IsSidecarStream(const TStreamRecord& stream);

// Appends the sidecar streams of `object`, a regular file named `name` (bare) in its folder, to
// `ads`: that of NAME:Zone.Identifier beside it, and its own content when it is such a sidecar
// whose NAME is no regular file. True when there were any. Costs one look at the folder per file,
// two for a file whose name ends in ":Zone.Identifier".
bool AddSidecarStreams(const platform::ObjectRef& object, std::string_view name, TADSObject& ads);

// The streams of the file or folder at `path` (TADSObject::ReadStreams), and with `withSidecars`
// those its sidecar files give it.
bool ReadStreamsOf(const std::string& path, bool withSidecars, TADSObject& ads);
