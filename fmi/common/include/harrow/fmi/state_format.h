#ifndef HARROW_FMI_STATE_FORMAT_H
#define HARROW_FMI_STATE_FORMAT_H

// The bytes of a serialized state of harrow's model FMUs (fmi2SerializeFMUstate): a header,
// then the model's dump (its input record, then its context, as the simulator interface's
// dump gives them). Native byte order, IEEE doubles.
//
//   offset  size  content
//   0       8     "HRWFMUST"
//   8       4     format version (1)
//   12      4     dump size in bytes
//   16      8     64-bit FNV-1a hash of every byte from offset 24 to the end
//   24      32    model checksum (the interface's PmiGetCheckSum), blank-padded
//   56      8     index of the last cycle run (cycle k runs at startTime + k * period)
//   64      8     time of the last communication point reached
//   72      8     startTime of the experiment
//   80      8     period
//   88      4     phase of the instance (0 instantiated, 1 initialization mode, 2 step complete,
//                 3 step failed, 4 terminated, 5 error)
//   92      4     0
//   96      ...   the dump
//
// A state file that harrowSim saves from a model plug-in (--save-state) starts with
// "HRWSTATE" and holds the dump without the time; one that harrowSim saves from an FMU
// (--save-state) starts with "HRWSIMFS" and wraps these bytes in a header of its own (files
// written before it had a marker of its own start with "HRWFMUST" too, and are told apart by
// their layout). The kinds are not interchangeable, and each reader refuses the others by name.

#include <cstddef>
#include <cstdint>

namespace harrow::fmi::state_format {

inline constexpr char kMagic[8] = {'H', 'R', 'W', 'F', 'M', 'U', 'S', 'T'};
inline constexpr char kPluginStateMagic[8] = {'H', 'R', 'W', 'S', 'T', 'A', 'T', 'E'};
inline constexpr char kSimulatorFmuStateMagic[8] = {'H', 'R', 'W', 'S', 'I', 'M', 'F', 'S'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::size_t kChecksumLength = 32;

inline constexpr std::size_t kVersionAt = 8;
inline constexpr std::size_t kDumpSizeAt = 12;
inline constexpr std::size_t kHashAt = 16;
inline constexpr std::size_t kHashedFrom = 24;
inline constexpr std::size_t kModelChecksumAt = 24;
inline constexpr std::size_t kLastCycleAt = 56;
inline constexpr std::size_t kTimeAt = 64;
inline constexpr std::size_t kStartTimeAt = 72;
inline constexpr std::size_t kPeriodAt = 80;
inline constexpr std::size_t kPhaseAt = 88;
inline constexpr std::size_t kHeaderSize = 96;

}  // namespace harrow::fmi::state_format

#endif
