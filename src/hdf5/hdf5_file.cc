/*
 * Builds an HDF5 file in memory and hands out its bytes. Hdf5MemoryFile opens the file,
 * create_growing adds compressed datasets that start with no rows, GrowingDataset::append extends
 * them block by block, and image() flushes the file and copies it out. A negative result passed to
 * checked() becomes a pelm::Error, and the Hdf5Handle objects alive at that point close their ids
 * as the stack unwinds. The library's error printer is shared state: the constructor saves and
 * silences it and the destructor puts it back, so the lifetimes of two such files on one thread
 * have to nest.
 */
#include "hdf5/hdf5_file.h"

#include <cstdio>
#include <utility>

#include "common/error.h"

namespace pelm {
namespace {

// Deflate takes levels from 0 to 9, a higher one spending more time for a smaller file. Readers
// need not know the level, so a change here leaves the files readable.
constexpr int kDeflateLevel = 6;
// The in-memory image grows by this much at a time.
constexpr std::size_t kImageIncrement = 1 << 20;

// The text completes "the HDF5 library failed to ...", so callers pass a verb phrase such as
// "write rows".
[[noreturn]] void fail(const std::string& what) {
  throw Error(kPathFileAccessError, ErrorDetail{"cannot build the HDF5 file", {}, ErrorDetail::Subject::kNone,
                                                "the HDF5 library failed to " + what, {}});
}

// The return type of the HDF5 call picks the overload: an id is handed on to be wrapped, a status
// is only tested. In both a negative value means failure, and zero passes.
hid_t checked(hid_t id, const char* what) {
  if (id < 0) fail(what);
  return id;
}

void checked(herr_t status, const char* what) {
  if (status < 0) fail(what);
}

// As stored: little-endian, whatever the machine.
hid_t file_type(Hdf5Type type) {
  switch (type) {
    case Hdf5Type::kUInt8: return H5T_STD_U8LE;
    case Hdf5Type::kInt16: return H5T_STD_I16LE;
    case Hdf5Type::kInt64: return H5T_STD_I64LE;
    case Hdf5Type::kFloat32: return H5T_IEEE_F32LE;
  }
  // Reached only by a value that is none of the enumerators; memory_type falls back to the same
  // kind, so the two still agree.
  return H5T_STD_U8LE;
}

// The same kinds as file_type in the machine's own byte order. append names this one for its
// buffer and HDF5 converts between the two, so a type added to one switch needs its partner in the
// other.
hid_t memory_type(Hdf5Type type) {
  switch (type) {
    case Hdf5Type::kUInt8: return H5T_NATIVE_UINT8;
    case Hdf5Type::kInt16: return H5T_NATIVE_INT16;
    case Hdf5Type::kInt64: return H5T_NATIVE_INT64;
    case Hdf5Type::kFloat32: return H5T_NATIVE_FLOAT;
  }
  return H5T_NATIVE_UINT8;
}

Hdf5Handle property_list(hid_t kind) { return {checked(H5Pcreate(kind), "make a property list"), H5Pclose}; }

Hdf5Handle scalar_space() { return {checked(H5Screate(H5S_SCALAR), "make a dataspace"), H5Sclose}; }

// `type` is the form stored in the file, `memory` the form of what `value` points to; HDF5
// converts from one to the other.
void write_attribute(hid_t object, const std::string& name, hid_t type, hid_t memory, const void* value) {
  // Creating an attribute under a name already taken fails, so the old one goes first. Setting a
  // name twice thus keeps the last value, even where its type differs.
  if (H5Aexists(object, name.c_str()) > 0) checked(H5Adelete(object, name.c_str()), "replace an attribute");
  const Hdf5Handle space = scalar_space();
  const Hdf5Handle attribute{
      checked(H5Acreate2(object, name.c_str(), type, space.id(), H5P_DEFAULT, H5P_DEFAULT), "create an attribute"),
      H5Aclose};
  checked(H5Awrite(attribute.id(), memory, value), "write an attribute");
}

}  // namespace

// The source is left with an invalid id, so its destructor closes nothing; otherwise the same id
// would be closed twice.
Hdf5Handle::Hdf5Handle(Hdf5Handle&& other) noexcept
    : id_(std::exchange(other.id_, H5I_INVALID_HID)), closer_(other.closer_) {}

Hdf5Handle& Hdf5Handle::operator=(Hdf5Handle&& other) noexcept {
  // Without this test a handle moved onto itself would close its own id and then keep nothing.
  if (this != &other) {
    reset();
    id_ = std::exchange(other.id_, H5I_INVALID_HID);
    closer_ = other.closer_;
  }
  return *this;
}

// May be called again at no cost, as the id is invalid after the first call. The closer's status
// is not looked at: this runs in destructors and in the noexcept move, where a throw would end the
// program.
void Hdf5Handle::reset() {
  if (id_ >= 0 && closer_ != nullptr) closer_(id_);
  id_ = H5I_INVALID_HID;
}

// The dataset has to be empty and its dimensions after the first have to equal `row_shape`, since
// rows_ starts at 0 and append builds its extents from these.
GrowingDataset::GrowingDataset(Hdf5Handle dataset, Hdf5Type type, std::vector<hsize_t> row_shape)
    : dataset_(std::move(dataset)), type_(type), row_shape_(std::move(row_shape)) {}

// Extends the dataset, then writes into the new rows only. With 1024 rows of 16 x 10 present and
// 76 more to come, the extent becomes {1100, 16, 10}, the start {1024, 0, 0} and the count {76,
// 16, 10}.
void GrowingDataset::append(const void* data, hsize_t rows) {
  if (rows == 0) return;
  std::vector<hsize_t> extent{rows_ + rows};
  extent.insert(extent.end(), row_shape_.begin(), row_shape_.end());
  checked(H5Dset_extent(dataset_.id(), extent.data()), "extend a dataset");
  std::vector<hsize_t> start(extent.size(), 0);
  start[0] = rows_;
  std::vector<hsize_t> count = extent;
  count[0] = rows;
  const auto rank = static_cast<int>(extent.size());
  // Taken after the extension: a dataspace fetched earlier would still have the old extent, and
  // the selection would lie outside it.
  const Hdf5Handle file_space{checked(H5Dget_space(dataset_.id()), "take a dataspace"), H5Sclose};
  checked(H5Sselect_hyperslab(file_space.id(), H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr),
          "select rows");
  const Hdf5Handle memory_space{checked(H5Screate_simple(rank, count.data(), nullptr), "make a dataspace"), H5Sclose};
  checked(H5Dwrite(dataset_.id(), memory_type(type_), memory_space.id(), file_space.id(), H5P_DEFAULT, data),
          "write rows");
  // Counted only once the write has succeeded, so an append that throws leaves the next start row
  // unchanged.
  rows_ += rows;
}

Hdf5MemoryFile::Hdf5MemoryFile() {
  checked(H5Eget_auto2(H5E_DEFAULT, &saved_printer_, &saved_printer_data_), "take the error printer");
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
  try {
    const Hdf5Handle access = property_list(H5P_FILE_ACCESS);
    // No backing store: the bytes reach the disk by the program's own path.
    checked(H5Pset_fapl_core(access.id(), kImageIncrement, 0), "choose the memory driver");
    // Named after this object, so that two files built at once never meet.
    char name[64];
    // The prefix takes 11 characters and a 64-bit address usually 18 at most, well within the 64.
    std::snprintf(name, sizeof name, "pelm-image-%p", static_cast<void*>(this));
    file_ = {checked(H5Fcreate(name, H5F_ACC_TRUNC, H5P_DEFAULT, access.id()), "create the file"), H5Fclose};
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so the printer has to be put back
    // here.
    H5Eset_auto2(H5E_DEFAULT, saved_printer_, saved_printer_data_);
    throw;
  }
}

Hdf5MemoryFile::~Hdf5MemoryFile() {
  // Closed by hand while the printer is still off; left to the member's own destructor, the close
  // would come after the printer is back.
  file_.reset();
  H5Eset_auto2(H5E_DEFAULT, saved_printer_, saved_printer_data_);
}

// For rows of 16 x 10 and 1024 rows a chunk, the dataset starts as {0, 16, 10}, may grow to
// {unlimited, 16, 10} and is stored in chunks of {1024, 16, 10}. An empty `row_shape` gives a
// plain list of numbers. HDF5 allows an unlimited dimension only in a chunked dataset, and no side
// of a chunk may be 0.
GrowingDataset Hdf5MemoryFile::create_growing(const std::string& name, Hdf5Type type, std::vector<hsize_t> row_shape,
                                              hsize_t chunk_rows) {
  std::vector<hsize_t> dims{0};
  dims.insert(dims.end(), row_shape.begin(), row_shape.end());
  std::vector<hsize_t> most = dims;
  most[0] = H5S_UNLIMITED;
  std::vector<hsize_t> chunk = dims;
  chunk[0] = chunk_rows;
  const auto rank = static_cast<int>(dims.size());
  const Hdf5Handle space{checked(H5Screate_simple(rank, dims.data(), most.data()), "make a dataspace"), H5Sclose};
  const Hdf5Handle creation = property_list(H5P_DATASET_CREATE);
  checked(H5Pset_chunk(creation.id(), rank, chunk.data()), "chunk a dataset");
  // Bytes of wider numbers grouped by their place compress far better.
  if (type != Hdf5Type::kUInt8) checked(H5Pset_shuffle(creation.id()), "shuffle a dataset");
  // Filters run in the order they are set, so deflate has to follow the shuffle to gain from it.
  checked(H5Pset_deflate(creation.id(), kDeflateLevel), "compress a dataset");
  Hdf5Handle dataset{checked(H5Dcreate2(file_.id(), name.c_str(), file_type(type), space.id(), H5P_DEFAULT,
                                        creation.id(), H5P_DEFAULT),
                             "create a dataset"),
                     H5Dclose};
  return GrowingDataset(std::move(dataset), type, std::move(row_shape));
}

void Hdf5MemoryFile::set_attribute(hid_t object, const std::string& name, const std::string& value) {
  // Variable-length UTF-8: h5py reads it as str, MATLAB as char.
  const Hdf5Handle type{checked(H5Tcopy(H5T_C_S1), "make a string type"), H5Tclose};
  checked(H5Tset_size(type.id(), H5T_VARIABLE), "size a string type");
  checked(H5Tset_cset(type.id(), H5T_CSET_UTF8), "set a string's characters");
  // For a variable-length string HDF5 wants the address of a char pointer, not the characters. The
  // text ends at its first NUL.
  const char* text = value.c_str();
  write_attribute(object, name, type.id(), type.id(), &text);
}

// A plain int fits this overload and the float one equally well and does not compile, so callers
// convert to one of the two first.
void Hdf5MemoryFile::set_attribute(hid_t object, const std::string& name, std::int64_t value) {
  write_attribute(object, name, H5T_STD_I64LE, H5T_NATIVE_INT64, &value);
}

void Hdf5MemoryFile::set_attribute(hid_t object, const std::string& name, float value) {
  write_attribute(object, name, H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, &value);
}

std::vector<std::uint8_t> Hdf5MemoryFile::image() {
  checked(H5Fflush(file_.id(), H5F_SCOPE_GLOBAL), "flush the file");
  // With no buffer the call only reports the size needed; the second call copies, and has to
  // report the same size.
  const ssize_t size = H5Fget_file_image(file_.id(), nullptr, 0);
  if (size < 0) fail("measure the file");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (H5Fget_file_image(file_.id(), bytes.data(), bytes.size()) != size) fail("copy the file");
  return bytes;
}

}  // namespace pelm
