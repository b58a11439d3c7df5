// SPDX-License-Identifier: GPL-3.0-or-later
// COM, the system classes and an exact object count around each graph test.
#pragma once

#include "TestFiles.h"
#include "tests/com/ComApartment.h"

#include "platform/com/CUnknown.h"
#include "platform/dshow/system_filters.h"

#include <gtest/gtest.h>

// Compares the number of living COM objects before and after each test, so a graph test fails when
// it leaves a reference behind. SetUp starts COM, registers the filters, checks the folder and
// then takes the count; TearDown expects the same count again. Every pointer a test gets from
// NewGraph must therefore be gone when its body ends.
class GraphFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(m_com.Result()));
    RegisterSystemFilters();
    ASSERT_FALSE(m_folder.Root().empty());
    // Counted last, so objects that registration leaves alive belong to the baseline.
    m_objects = CUnknown::ObjectsAlive();
  }
  void TearDown() override {
    EXPECT_EQ(CUnknown::ObjectsAlive(), m_objects) << "an object of the graph was not released";
  }

  // The result of CoCreateInstance is not reported here: a failed creation shows as a null
  // pointer.
  ComPtr<IGraphBuilder> NewGraph() {
    ComPtr<IGraphBuilder> graph;
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     graph.ReleaseAndGetVoidAddress());
    return graph;
  }

  ComApartment m_com;
  TemporaryFolder m_folder;
  LONG m_objects = 0;
};
