#pragma once

#include <cstdio>
#include <cstring>

#include "job/job_description.h"
#include "job/job_file.h"

// Job files from the fuzzer's bytes, read as the program loads them.
namespace varnix::fuzz {

// Reads size bytes at data as a job file into job and files.
inline bool ReadJobBytes(const void* data, std::size_t size, JobDescription& job, Files& files) {
    // fmemopen wants a non-empty buffer.
    static const char empty = 0;
    std::FILE* file = size ? fmemopen(const_cast<void*>(data), size, "rb")
                           : fmemopen(const_cast<char*>(&empty), 0, "rb");
    if (!file) return false;
    const bool read = ReadJobFile(file, job, files);
    std::fclose(file);
    return read;
}

// The job the program holds when it loads a file: its server and share are
// what a legacy record keeps.
inline JobDescription Holder() {
    JobDescription job = ZeroJob();
    std::memcpy(job.LeadMarker, "    ", 4);
    std::memcpy(job.TrailMarker, "////", 4);
    SetField(job.Server, "\\\\HOLDER");
    SetField(job.ShareFolder, "\\VarnixJobsNW\\");
    job.Reserved = 0x64767372;
    job.Copies = 1;
    job.Importance = 4;
    return job;
}

}  // namespace varnix::fuzz
