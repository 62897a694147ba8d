#pragma once

#include <hdf5.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pelm {

// One HDF5 handle, closed with the call that fits its kind.
class Hdf5Handle {
 public:
  using Closer = herr_t (*)(hid_t);
  Hdf5Handle() = default;
  Hdf5Handle(hid_t id, Closer closer) : id_(id), closer_(closer) {}
  Hdf5Handle(Hdf5Handle&& other) noexcept;
  Hdf5Handle& operator=(Hdf5Handle&& other) noexcept;
  Hdf5Handle(const Hdf5Handle&) = delete;
  Hdf5Handle& operator=(const Hdf5Handle&) = delete;
  ~Hdf5Handle() { reset(); }

  hid_t id() const { return id_; }
  void reset();

 private:
  hid_t id_ = H5I_INVALID_HID;
  Closer closer_ = nullptr;
};

// The element types the program stores.
enum class Hdf5Type { kUInt8, kInt16, kInt64, kFloat32 };

// A dataset that grows along its first dimension, a block of rows at a
// time: chunked by `chunk_rows` and compressed with deflate, so a long
// recording is written as it is read and never held whole.
class GrowingDataset {
 public:
  GrowingDataset(Hdf5Handle dataset, Hdf5Type type, std::vector<hsize_t> row_shape);
  // `rows` rows of row_size() elements each, in row-major order.
  void append(const void* data, hsize_t rows);
  hsize_t rows() const { return rows_; }
  hid_t id() const { return dataset_.id(); }

 private:
  Hdf5Handle dataset_;
  Hdf5Type type_;
  std::vector<hsize_t> row_shape_;
  hsize_t rows_ = 0;
};

// An HDF5 file built in memory; image() gives its bytes, for the program's
// one safe way of putting a file on disk. Failures of the library raise
// pelm::Error 75 with the step that failed in plain words; the library's
// own printing of its error stack is turned off while the file exists.
class Hdf5MemoryFile {
 public:
  Hdf5MemoryFile();
  ~Hdf5MemoryFile();
  Hdf5MemoryFile(const Hdf5MemoryFile&) = delete;
  Hdf5MemoryFile& operator=(const Hdf5MemoryFile&) = delete;

  GrowingDataset create_growing(const std::string& name, Hdf5Type type, std::vector<hsize_t> row_shape,
                                hsize_t chunk_rows);
  // An attribute of the file (at "/") or of a dataset (by its id).
  void set_attribute(hid_t object, const std::string& name, const std::string& value);
  void set_attribute(hid_t object, const std::string& name, std::int64_t value);
  void set_attribute(hid_t object, const std::string& name, float value);
  hid_t root() const { return file_.id(); }

  // The whole file as it stands, flushed.
  std::vector<std::uint8_t> image();

 private:
  H5E_auto2_t saved_printer_ = nullptr;
  void* saved_printer_data_ = nullptr;
  Hdf5Handle file_;
};

}  // namespace pelm
