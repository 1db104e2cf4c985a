// Model records built from the sample driver's data files, from no files at
// all, and the common paper table.
#include "model_build.h"
#include "model_cache.h"
#include "model_defaults.h"
#include "model_fixture.h"
#include "model_paper_table.h"

#include <win/strings.h>

#include <cstring>
#include <vector>

namespace {

using namespace model_test;

std::vector<DWORD> ListOf(const DWORD* index, int count) { return std::vector<DWORD>(index, index + count); }

class ModelBuild : public ModelDataTest {
 protected:
  const ModelRecord& Load(const char16_t* model) {
    LoadModelData(model, FALSE);
    const ModelRecord* r = FindModelRecord(model);
    EXPECT_NE(r, nullptr);
    static ModelRecord empty{};
    return r ? *r : empty;
  }
};

TEST_F(ModelBuild, SampleColourModelPrinterInfo) {
  const ModelRecord& r = Load(kSample);
  const PrinterInfoRecord& info = r.info;
  EXPECT_EQ(N(info.szModelName), N(kSample));
  EXPECT_EQ(info.dwLogoBmpId, 2u);
  // Set by the Yes keys and string 1818; Collate is cleared by the CustomFile
  // ("No" followed by a comment); PermanentOverlay only the CustomFile sets.
  const DWORD expected = kCapTrue1200 | kCapResidentFont | kCapPaperListFixed | kCapA3Printer | kCapDuplex |
                         kCapFontSubstitution | kCapDuplexOption | kCapMediaCheckMPT | kCapFinisher |
                         kCapWideUserDefinePaper | kCapOptionTray | kCapOperationPanel | kCapOfficeDocument |
                         kCapPermanentOverlay;
  EXPECT_EQ(info.dwCapabilityFlags, expected) << std::hex << info.dwCapabilityFlags;
  EXPECT_EQ(info.paper.count, 26);
  EXPECT_EQ(info.paper.order, 0u);
  EXPECT_EQ(GetPaperIdAt(&info, 0), 9);   // A4
  EXPECT_EQ(GetPaperIdAt(&info, 19), 8);  // A3, row 33
  EXPECT_EQ(GetPaperIdAt(&info, 25), 256);
  EXPECT_EQ(info.paperInch.count, 16);
  EXPECT_EQ(GetPaperIdAt(&info, 26), 0);
  EXPECT_EQ(ListOf(info.source.index, info.source.count), (std::vector<DWORD>{0, 6, 1, 2, 3, 4, 7}));
  EXPECT_EQ(info.paperType.count, 9);
  EXPECT_EQ(info.media.count, 14);
  EXPECT_EQ(info.media.order, 3u);
  EXPECT_EQ(info.dwDefAvlMemory, 0x20000u);
  EXPECT_EQ(info.wPPM, 35);  // CustomFile over DefaultFile
  EXPECT_EQ(info.wModelID, 65);
  EXPECT_EQ(info.wFinisherType, 0x1 | 0x2 | 0x100 | 0x200 | 0x400 | 0x800);
  EXPECT_EQ(std::vector<SHORT>(info.sQuality, info.sQuality + 4), (std::vector<SHORT>{5, 3, 1, 0}));
  EXPECT_EQ(std::vector<SHORT>(info.sTimeOut, info.sTimeOut + 4), (std::vector<SHORT>{120, 90, 60, -1}));
}

TEST_F(ModelBuild, SampleColourModelTables) {
  const ModelRecord& r = Load(kSample);
  ASSERT_EQ(r.wSubstCount, 32);
  EXPECT_EQ(N(r.subst[0].szFont), "Arial");
  EXPECT_EQ(N(r.subst[0].szSubstitute), "Helvetica");
  EXPECT_EQ(N(r.subst[3].szFont), "Symbol");
  EXPECT_EQ(r.subst[3].wValue, 2);
  EXPECT_EQ(r.subst[4].szFont[0], 0);

  const UserSizeLimits& free = r.limits[kFreeSizePortrait];
  EXPECT_EQ(free.maxWidth, 2970);
  EXPECT_EQ(free.maxHeight, 4318);
  EXPECT_EQ(free.minHeightDots, 1748);
  // A set the files leave out keeps its built-in limits.
  EXPECT_EQ(r.limits[kFinisherSizeLandscape].maxWidth, 12000);

  // Rows counted from 1 in the file, from 0 in the record.
  EXPECT_EQ(r.dwSourceMask[0], 0x5F0F01FFu);
  EXPECT_EQ(r.dwSourceMask[2], 0x1u | 0x80 | 0x4 | 0x8 | 0x10000);
  EXPECT_EQ(r.dwSourceMask[11], 0x80u | 0x4 | 0x8 | 0x10000);  // quoted and followed by a comment
  EXPECT_EQ(r.dwSourceMask[33], 0x5F0F01FFu & ~(0x4000000u | 0x8000000u));
  EXPECT_EQ(r.dwSourceMask[4], 0x5F0F01FFu);  // no key: every bit of the built-in text
  EXPECT_EQ(r.wPaperTypeFlags[0], 256);       // the CustomFile's 0 does not override
  EXPECT_EQ(r.wPaperTypeFlags[19], 1);
  EXPECT_EQ(r.wPaperTypeFlags[1], 0);

  ASSERT_EQ(r.wMediaCount, 29);
  EXPECT_EQ(r.media[7].wMediaId, 6);
  EXPECT_EQ(r.media[7].wStringId, 9802);
  EXPECT_EQ(r.media[7].dwSourceMask, 0x1u | 0x80 | 0x4 | 0x10000);
  EXPECT_EQ(r.media[28].wMediaId, 33);
  EXPECT_EQ(r.media[28].dwSourceMask, 0x5F0F01FFu);
}

TEST_F(ModelBuild, SampleColourModelDefaults) {
  const ModelRecord& r = Load(kSample);
  const ModelDefaults& d = r.defaults;
  EXPECT_EQ(N(d.szModelName), N(kSample));
  EXPECT_EQ(d.dwDefaultPaperId, 9u);
  EXPECT_EQ(d.wCustomWidth, 2100);
  EXPECT_EQ(d.wCustomHeight, 2970);
  EXPECT_EQ(d.UDSource_Cover, 2);
  EXPECT_EQ(d.wCoverSourceId, 1);  // the source list's third entry, tray 1
  EXPECT_EQ(d.UDwJobType, 0);      // the CustomFile's 2 is never stored
  EXPECT_EQ(d.UDSpoolEMF, 1);      // the CustomFile says 0, stored inverted
  EXPECT_EQ(d.UDPrDensity, -2);
  EXPECT_EQ(d.UDwAngle, 30);
  EXPECT_EQ(d.UDwFontSize, 80);
  EXPECT_EQ(d.UDdwColor, 0xFF0000u);  // a text key survives the second pass
  EXPECT_EQ(d.UDdwRegistColor, 0u);
  EXPECT_EQ(d.UDBandWidth_Nup, 100);
  EXPECT_EQ(d.UDBandWidth_BookLet, 150);
  EXPECT_EQ(d.UDOutputBin, 17);
  EXPECT_EQ(d.UDdmDuplex, 2);
  EXPECT_EQ(d.UDDuplex, 1);
  EXPECT_EQ(d.UDFinisher, 1);
  EXPECT_EQ(d.UDDispType, 1);
  EXPECT_EQ(d.UDOverlapWidth, 50u);
  EXPECT_EQ(N(d.szWatermarkFace), "Arial");  // string 1704, a quoted value
  // Keys neither file has keep the built-in values.
  EXPECT_EQ(d.UDdwSignature, -1);
  EXPECT_EQ(d.UDImageThinOut, 100);
  EXPECT_EQ(d.UDWM_XOffset, 118);
}

TEST_F(ModelBuild, MonochromeModel) {
  const ModelRecord& r = Load(kLite);
  const PrinterInfoRecord& info = r.info;
  // "nope" is no, "Y" alone keeps the built-in (clear) collate bit.
  EXPECT_EQ(info.dwCapabilityFlags,
            kCapResidentFont | kCapPaperListFixed | kCapFontSubstitution | kCapMonochrome | kCapTonerSave3)
      << std::hex << info.dwCapabilityFlags;
  EXPECT_EQ(info.wPPM, 20);
  EXPECT_EQ(info.wFinisherType, 0);
  EXPECT_EQ(info.source.order, 1u);
  EXPECT_EQ(std::vector<SHORT>(info.sTimeOut, info.sTimeOut + 4), (std::vector<SHORT>{60, 60, -1, -1}));
  EXPECT_EQ(std::vector<SHORT>(info.sQuality, info.sQuality + 4), (std::vector<SHORT>{1, 0, -1, -1}));
  // SUBSTTABLE rows 1, 2 and 4: the gap ends the table.
  EXPECT_EQ(N(r.subst[1].szFont), "Times New Roman");
  EXPECT_EQ(r.subst[2].szFont[0], 0);
  EXPECT_EQ(r.subst[3].szFont[0], 0);
  EXPECT_EQ(r.dwSourceMask[1], 0x1u | 0x80 | 0x4 | 0x8 | 0x10000 | 0x0);
  EXPECT_EQ(r.defaults.UDcolormode, 2);
  EXPECT_EQ(r.defaults.UDPrintQuality, -2);
  EXPECT_EQ(r.defaults.UDSpoolEMF, 1);  // no key anywhere: 0, inverted
  EXPECT_EQ(r.defaults.UDdwColor, 0x808080u);
}

TEST_F(ModelBuild, ModelWithoutFilesGetsTheBuiltInValues) {
  AddModel("Velnora Bare", "", "");
  const ModelRecord& r = Load(u"Velnora Bare");
  const PrinterInfoRecord& info = r.info;
  EXPECT_EQ(info.dwCapabilityFlags, 0x806u);
  EXPECT_EQ(ListOf(info.paper.index, info.paper.count),
            (std::vector<DWORD>{0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 17, 18, 33, 34, 19}));
  EXPECT_EQ(info.paper.order, 1u);
  EXPECT_EQ(ListOf(info.source.index, info.source.count), (std::vector<DWORD>{0, 7, 1, 2, 6}));
  EXPECT_EQ(ListOf(info.paperType.index, info.paperType.count), (std::vector<DWORD>{0, 5, 1, 4, 6, 7, 3, 2}));
  EXPECT_EQ(ListOf(info.media.index, info.media.count), (std::vector<DWORD>{0, 1, 2, 3, 4, 5, 9, 10, 7}));
  EXPECT_EQ(std::vector<SHORT>(info.sQuality, info.sQuality + 4), (std::vector<SHORT>{3, 2, 1, 0}));
  EXPECT_EQ(std::vector<SHORT>(info.sTimeOut, info.sTimeOut + 4), (std::vector<SHORT>{-1, -1, -1, -1}));
  EXPECT_EQ(info.dwDefAvlMemory, 3696u);
  EXPECT_EQ(info.wPPM, 18);
  EXPECT_EQ(info.wModelID, 32);
  EXPECT_EQ(info.wFinisherType, 0x1A01);
  EXPECT_EQ(info.dwLogoBmpId, 1u);
  EXPECT_EQ(r.limits[kDPIChangePortrait].maxWidth, 2159);
  EXPECT_EQ(r.limits[kFinisherSizePortrait].maxHeightDots, 14173);

  // Every user default is the built-in one but the inverted spool word, the
  // face and the fields taken from the default paper (A5 at index 1).
  ModelDefaults expected = BuiltinModelDefaults();
  const ModelDefaults& d = r.defaults;
  EXPECT_EQ(d.UDSpoolEMF, 1);
  EXPECT_EQ(N(d.szWatermarkFace), "Arial");
  EXPECT_EQ(d.dwDefaultPaperId, 11u);
  EXPECT_EQ(d.wCustomWidth, 1480);
  EXPECT_EQ(d.wCustomHeight, 2100);
  EXPECT_EQ(d.wCoverSourceId, 4);  // UDSource_Cover 1: the second source, manual feed
  std::memcpy(expected.szModelName, d.szModelName, sizeof(d.szModelName));
  expected.UDSpoolEMF = d.UDSpoolEMF;
  std::memcpy(expected.szWatermarkFace, d.szWatermarkFace, sizeof(d.szWatermarkFace));
  expected.dwDefaultPaperId = d.dwDefaultPaperId;
  expected.wCustomWidth = d.wCustomWidth;
  expected.wCustomHeight = d.wCustomHeight;
  expected.wCoverSourceId = d.wCoverSourceId;
  EXPECT_EQ(std::memcmp(&expected, &d, sizeof(d)), 0);
}

TEST_F(ModelBuild, CommonPaperTableFromTheSampleFile) {
  LoadModelData(kSample, FALSE);
  const CommonPaperTable& t = *GetCommonPaperTable();
  EXPECT_EQ(t.count, 59);
  const CommonPaperRow& a4 = t.rows[0];
  EXPECT_EQ(a4.wPaperId, 9);
  EXPECT_EQ(N(a4.szName), "A4");
  EXPECT_EQ(a4.wShortNameId, 300);
  EXPECT_EQ(a4.wLongNameId, 9000);
  EXPECT_EQ(a4.wWidthDots, 2480);
  EXPECT_EQ(a4.wHeightDots, 3507);
  EXPECT_EQ(a4.portrait.value[0], 2380);
  EXPECT_EQ(a4.portrait.codeLength, 4);
  EXPECT_EQ(std::vector<BYTE>(a4.portrait.code, a4.portrait.code + 5), (std::vector<BYTE>{0x1B, 0x26, 0x6C, 0x31, 0}));
  EXPECT_EQ(a4.wWidthMm, 2100);
  EXPECT_EQ(t.rows[5].wWidthMm, 0);  // Letter has no metric size
  // Paper id 8 stands twice; its place in the section picks the strings.
  EXPECT_EQ(t.rows[23].wPaperId, 8);
  EXPECT_EQ(t.rows[23].wShortNameId, 325);
  EXPECT_EQ(t.rows[33].wPaperId, 8);
  EXPECT_EQ(t.rows[33].wShortNameId, 318);
  EXPECT_EQ(t.rows[33].wLongNameId, 9018);
}

TEST_F(ModelBuild, PaperTableRowsAndStringIds) {
  std::string text = "[AllPaper]\n";
  for (int n = 1; n <= 40; ++n) {
    int id = n == 2 ? 9 : (n == 40 ? 999 : 1);
    std::string name = n == 4 ? std::string(70, 'x') : "P" + std::to_string(n);
    text += "AllPaper" + std::to_string(n) + "=" + std::to_string(id) + ",\"" + name + "\",0,0,10,20\n";
  }
  text += "AllPaper_port3=1,2,3,4,12,\"\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\x09\\x0A\"\n";
  WriteDriverFile("PAPERS.DAT", text);
  CommonPaperTable table{};
  EXPECT_EQ(ReadAllPaperTable(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\PAPERS.DAT", &table), 40);
  EXPECT_EQ(table.count, 40);
  EXPECT_EQ(table.rows[0].wShortNameId, 305);  // Letter: found at table row 5
  // A4 at position 1: the search starts past table row 0 and finds no 9.
  EXPECT_EQ(table.rows[1].wShortNameId, 300);
  EXPECT_EQ(table.rows[1].wLongNameId, 9000);
  EXPECT_EQ(table.rows[39].wShortNameId, 300);  // an id the table does not know
  EXPECT_EQ(table.rows[2].portrait.codeLength, 8);
  EXPECT_EQ(table.rows[2].portrait.code[7], 0x08);
  EXPECT_EQ(wcslen(table.rows[3].szName), 63u);
}

}  // namespace
