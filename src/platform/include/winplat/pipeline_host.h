// What the filter-pipeline host builds a pipeline from: the queues of parts
// between filters, the objects it hands to each filter's InitializeFilter,
// and the XPS package reader and writer. No deliverable includes this.
#pragma once

#include <win/filterpipeline.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace winplat::pipeline {

// A bounded, blocking queue of parts between a producer (a filter's
// IXpsDocumentConsumer, or the host feeding the first filter) and a reader
// (the next filter's IXpsDocumentProvider, or the host draining the last).
// Everything the producer did to a part before Push happens-before what the
// reader sees after Pop. Thread-safe.
class PartQueue {
 public:
  virtual ~PartQueue() = default;
  // Hands a part on (a reference of its own is taken). Blocks while the
  // queue is full. Fails with HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE) once the
  // reader has ended, E_UNEXPECTED after Close, and with the shutdown reason
  // (HRESULT_FROM_WIN32(ERROR_CANCELLED) when none was given) after Shutdown.
  virtual HRESULT Push(IUnknown* part) = 0;
  // Blocks until the queue has room (fewer parts than its capacity and, with
  // a byte bound, less held than the bound or a part would pass alone), so
  // that a producer need not hold its next part while it waits: it makes
  // the part once this returns. A Push right after may still wait, for a
  // part larger than the room left. Fails as Push does.
  virtual HRESULT WaitForRoom() = 0;
  // The producer will send nothing more; the reader gets a null part once
  // the queue is empty.
  virtual void Close() = 0;
  // The next part (the caller releases it), or null after Close when the
  // queue is empty. Blocks while the queue is empty and open. After
  // Shutdown it fails with the shutdown reason at once.
  virtual HRESULT Pop(IUnknown** part) = 0;
  // The reader has finished: the parts still queued are released, and
  // every blocked or later Push fails instead of waiting for room.
  virtual void EndReader() = 0;
  // Stops the queue: wakes every blocked Push and Pop, which fail with
  // `reason` (a failure HRESULT); later calls fail the same way.
  virtual void Shutdown(HRESULT reason) = 0;
  // Whether Shutdown was called, and with what reason.
  virtual bool IsShutDown(HRESULT* reason = nullptr) const = 0;
};

// A queue holding at most `capacity` parts (at least 1) and, when `maxBytes`
// is not 0, at most `maxBytes` of content held in memory: Push waits while
// the part would take the queue past it. A part larger than `maxBytes` goes
// in once the queue is empty, alone. Only the in-memory content of the
// layer's own parts counts (a page's own mark-up, not its shared resources);
// content still in the package and parts of other makers count 0.
WINPLAT_API std::shared_ptr<PartQueue> CreatePartQueue(size_t capacity, size_t maxBytes = 0);

// `queues` queues in the order of a chain (each fed by the reader of the one
// before it), each holding at most `capacity` parts, and all of them together
// at most `maxBytes` of content counted as above (0: no byte bound). Past the
// bound a part still goes into an empty queue when every queue after it is
// empty, so a part larger than the bound passes, alone, and the chain never
// stops for want of room.
WINPLAT_API std::vector<std::shared_ptr<PartQueue>> CreatePartQueueChain(size_t queues, size_t capacity,
                                                                         size_t maxBytes);

// The communicator for one filter: RequestReader answers an
// IXpsDocumentProvider over `input`, RequestWriter an IXpsDocumentConsumer
// over `output` (CloseSender closes `output`). Pages sent through the
// consumer reach the reader carrying what was written to their write
// streams. The communicator has a reference count of 1.
WINPLAT_API HRESULT CreateInterFilterCommunicator(std::shared_ptr<PartQueue> input,
                                                  std::shared_ptr<PartQueue> output,
                                                  IInterFilterCommunicator** communicator);

// The job's property bag, shared by every filter of the pipeline
// (thread-safe; reference count 1).
WINPLAT_API HRESULT CreatePropertyBag(IPrintPipelinePropertyBag** bag);

// What the pipeline's control object reports to the host.
struct ManagerCallbacks {
  std::function<void(HRESULT reason)> requestShutdown;
  std::function<void()> filterFinished;
};
// One control object per filter, so that the host knows who reported.
WINPLAT_API HRESULT CreateManagerControl(ManagerCallbacks callbacks, IPrintPipelineManagerControl** control);

// A stream factory over a copy of `bytes` (the "PerUserPrintTicket"
// property); every GetStream gives a new stream from the start.
WINPLAT_API HRESULT CreateReadStreamFactory(std::vector<uint8_t> bytes, IPrintReadStreamFactory** factory);

// A PrintTicket part named `uri` (an absolute part name) over a copy of
// `bytes`, with one reference; for a host that gives a part a ticket of
// its own, as the print core does with the job ticket it completes.
WINPLAT_API HRESULT CreatePrintTicketPart(const std::u16string& uri, std::vector<uint8_t> bytes,
                                          IPartPrintTicket** ticket);

// Reads an XPS package part by part, in document order: the XPS document,
// its discard-control part if any, the FixedDocumentSequence, then each
// FixedDocument followed by its FixedPages (each with its resources and
// PrintTicket). Parts are made one at a time as they are asked for, so
// memory does not grow with the number of pages. An OpenXPS package is read
// as the XPS package it converts to, as the print pipeline hands it to
// filters that take XPS: its pages and resource dictionaries come in the
// XPS namespaces, and the package writer gives every part XPS names and
// content types. A part is read once however often it is listed. Not thread-safe: one
// thread (the host's feeder) calls it.
class XpsPackageReader {
 public:
  virtual ~XpsPackageReader() = default;
  // The next part (the caller releases it), or null with S_OK at the end.
  // A failure leaves a message in LastError and ends the reading.
  virtual HRESULT NextPart(IUnknown** part) = 0;
  // What went wrong, naming the part: "FixedPage /Documents/1/Pages/2.fpage
  // is missing from the package".
  virtual const std::string& LastError() const = 0;
};

// Opens the package at `path` and reads its structure (content types, the
// start part, the sequence and the list of documents). On failure *reader
// stays null and `error` says why; the HRESULT is
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) for a missing file,
// HRESULT_FROM_WIN32(ERROR_BAD_FORMAT) for a file that is not a ZIP package,
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a malformed or missing part or a
// relationship to nothing, HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME) for a part
// name outside the package.
WINPLAT_API HRESULT OpenXpsPackageReader(const std::string& path, std::unique_ptr<XpsPackageReader>* reader,
                                         std::string* error);

// Writes the parts that the last filter sends into a new XPS package. The
// FixedDocumentSequence and FixedDocuments are generated from the send
// order; each page keeps its resources and PrintTicket; a resource shared by
// several pages is stored once, and known again without being read when it
// is the same content. The package is written while the parts come (each
// deflated on a worker thread, written in the order it came) into an
// unnamed file in the folder of `path`, and only a successful Commit gives
// the package its name: whatever ends the process before that (a signal, a
// crash) leaves no file behind and `path` untouched. Where the file system
// has no unnamed files, a named temporary file beside `path` takes its
// place and is removed when the writer goes. What waits in memory to be
// written is bounded: past 2 MiB (raw and deflated content together),
// AddPart waits for the file to take what came before, so a job's memory
// does not grow with its length.
class XpsPackageWriter {
 public:
  virtual ~XpsPackageWriter() = default;
  // One part as it arrives from the last filter (any of the part kinds the
  // pipeline carries; parts of unknown kinds are left out).
  virtual HRESULT AddPart(IUnknown* part) = 0;
  // Assembles the package and gives it its name. Fails with
  // HRESULT_FROM_WIN32(ERROR_CANCELLED), `path` untouched, when Cancel came
  // first or comes while it assembles.
  virtual HRESULT Commit() = 0;
  // May be called from any thread, at any time.
  virtual void Cancel() = 0;
  virtual const std::string& LastError() const = 0;
};

WINPLAT_API HRESULT CreateXpsPackageWriter(const std::string& path, std::unique_ptr<XpsPackageWriter>* writer,
                                           std::string* error);

}  // namespace winplat::pipeline
