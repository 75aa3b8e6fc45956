/*
 * Checks the built-in catalogue of waybill templates in each of the four print windows' copies
 * against tables of expected bindings, geometry, banners and captions, and reads back each
 * template's form picture to check that every text box sits on the field drawn for it. The
 * expected tables feed QTest data rows, and each test function compares them with the catalogues
 * copyOf builds once and shares. DrawnForm renders a picture at page size and offers pixel scans,
 * and offItsField uses those scans to decide whether a box is ruled beneath or framed. Tests that
 * change a catalogue, by filling, moving or setting type, build their own so the shared copies
 * stay unchanged.
 */
#include "app/CatalogueJson.h"
#include "output/SlotTextFit.h"
#include "templates/Catalogue.h"
#include "templates/FormPicture.h"
#include "templates/ShopTemplate.h"
#include "typesetting/Fonts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <QtTest>

// Registers the enum with the metatype system so it can be a QTest data column.
Q_DECLARE_METATYPE(corvane::PrintWindowKind)

using namespace corvane;

namespace {

// Slot bindings as the companies' forms carry them: number, S/R, column, and /px for large type.
struct ExpectedBindings {
    int templateNumber;
    const char* bindings;
};
// Each item is parsed in bindings(). For example, "464R城市/48" means slot 464, recipient role,
// column 城市, 48 px type. Items without "/px" are 15 px. The items are in the form's order, not by
// slot number.
const ExpectedBindings expectedBindings[] = {
    {1,
     "1S姓名 2S手机 3S电话 4S寄件单位 5S地址 6S邮编 7R姓名 8R手机 9R电话 10R收件单位 11R地址 12R城市 13R邮编 14R数量 15R内件品名 16S签名 17S年 18S月 19S日 20R备注"},
    {2,
     "21S姓名 22S城市 23S地址 24S寄件单位 25S手机 26S电话 27R内件品名 28S签名 29S年 30S月 31S日 32R姓名 33R城市 34R地址 35R收件单位 36R手机 37R电话 464R城市/48"},
    {3,
     "38S姓名 39S城市 40S寄件单位 41S地址 42S手机 43S电话 44R内件品名 45R数量 46S签名 47S年 48S月 49S日 50R姓名 51R城市 52R收件单位 53R地址 54R手机 55R电话 56R备注 465R城市/48"},
    {4,
     "57S姓名 58S城市 59S寄件单位 60S地址 61S手机 62S电话 63S邮编 64R内件品名 65S签名 66S年 67S月 68S日 69R城市 70R手机 71R电话 72R收件单位 73R地址 74R姓名 75R邮编 76R备注 466R城市/48"},
    {5,
     "77S地址 78S寄件单位 79S姓名 80S手机 81S电话 82R内件品名 83R数量 84R备注 85S签名 86S年 87S月 88S日 89R地址 90R收件单位 91R姓名 92R手机 93R电话 467R城市/48"},
    {6,
     "94S姓名 95S城市 96S寄件单位 97S地址 98S手机 99S电话 100R内件品名 101R数量 102S签名 103S年 104S月 105S日 106R姓名 107R城市 108R收件单位 109R地址 110R手机 111R电话 468R城市/48"},
    {7,
     "112S地址 113S寄件单位 114S姓名 115S手机 116S电话 117R内件品名 118R数量 119R备注 120S签名 121S年 122S月 123S日 124R地址 125R收件单位 126R姓名 127R手机 128R电话"},
    {8,
     "129S城市 130R城市 131S姓名 132S手机 133S电话 134S寄件单位 135S地址 136R姓名 137R手机 138R电话 139R收件单位 140R地址 141R内件品名 142S签名 143S月 144S日 145R备注"},
    {9,
     "146S城市 147R城市 148S寄件单位 149S姓名 150S地址 151S手机 152S电话 153R收件单位 154R姓名 155R地址 156R手机 157R电话 158R内件品名 159S签名 160S月 161S日 162R备注"},
    {10,
     "163S姓名 164S城市 165S地址 166S寄件单位 167S手机 168S电话 169S邮编 170R内件品名 171S签名 172S月 173S日 174R姓名 175R城市 176R地址 177R收件单位 178R手机 179R电话 180R邮编 181R备注 469R城市/48"},
    {11,
     "182S姓名 183S城市 184S寄件单位 185S地址 186S手机 187S电话 188S邮编 189R内件品名 190R数量 191S签名 192S年 193S月 194S日 195R城市 196R姓名 197R收件单位 198R地址 199R手机 200R电话 201R邮编 202R备注"},
    {12,
     "203R城市 204S姓名 205S地址 206S寄件单位 207S电话 208S手机 209R姓名 210R地址 211R收件单位 212R电话 213R手机 214S签名 215S年 216S月 217S日"},
    {13,
     "218S城市 219R城市 220S寄件单位 221S姓名 222S手机 223S邮编 224S地址 225R收件单位 226R姓名 227R手机 228R邮编 229R地址 230R数量 231R内件品名 232S签名 233S年 234S月 235S日"},
    {14,
     "236S姓名 237S城市 238S寄件单位 239S地址 240S手机 241S电话 242R内件品名 243R数量 244S签名 245S年 246S月 247S日 248R姓名 249R城市 250R收件单位 251R地址 252R手机 253R电话"},
    {15,
     "254S姓名 255S城市 256S寄件单位 257S地址 258S邮编 259S手机 260S电话 261R内件品名 262R数量 263R姓名 264R城市 265R收件单位 266R地址 267R邮编 268R手机 269R电话 270S签名 271S年 272S月 273S日 274R备注 470R城市/56"},
    {16,
     "275S城市 276R城市 277S寄件单位 278S姓名 279S手机 280S地址 281R收件单位 282R姓名 283R电话 284R手机 285R地址 286R内件品名 287R数量 288S签名 289S月 290S日 291R备注"},
    {17,
     "292S城市 293R城市 294S寄件单位 295S地址 296S姓名 297S手机 298R收件单位 299R地址 300R姓名 301R手机 302S签名 303S年 304S月 305S日 306R内件品名 307R数量 308R备注"},
    {18,
     "309S城市 310R城市 311S寄件单位 312S姓名 313S地址 314S手机 315S电话 316R收件单位 317R姓名 318R地址 319R手机 320R电话 321R内件品名 322S签名 323S月 324S日 325R备注"},
    {19,
     "326S城市 327R城市 328S寄件单位 329S地址 330S姓名 331S手机 332S电话 333R内件品名 334R数量 335S签名 336S月 337S日 338R收件单位 339R地址 340R姓名 341R手机 342R电话 343R备注"},
    {20,
     "344S姓名 345S手机 346S电话 347S寄件单位 348S地址 349R姓名 350R手机 351R电话 352R收件单位 353R地址 354S签名 355S月 356S日 357R内件品名 358R数量 359R备注 360R城市 361S城市"},
    {21,
     "362S寄件单位 363S地址 364S电话 365S手机 366S姓名 367R收件单位 368R地址 369R电话 370R手机 371R姓名 372R内件品名 373R备注 374R数量 375S签名 376S月 377S日"},
    {22,
     "378S城市 379R城市 380S寄件单位 381S姓名 382S手机 383S地址 384S邮编 385R收件单位 386R姓名 387R手机 388R地址 389R邮编 390R内件品名 391R数量 392S签名 393S月 394S日 395R备注"},
    {23,
     "396R城市 397S寄件单位 398S姓名 399S地址 400S手机 401S电话 402R内件品名 403R数量 404R收件单位 405R姓名 406R地址 407R手机 408R电话 409S签名 410S月 411S日 412S城市"},
    {24,
     "413S城市 414S寄件单位 415S地址 416S手机 417S电话 418S签名 419R内件品名 420R数量 421S年 422S月 423S日 424R城市 425R收件单位 426R地址 427R手机 428R电话 429R姓名 430R备注"},
    {25,
     "431S姓名 432S城市 433S地址 434S寄件单位 435S手机 436S电话 437R内件品名 438S签名 439S月 440S日 441R姓名 442R城市 443R地址 444R收件单位 445R手机 446R电话"},
    {26,
     "447S城市 448R城市 449S姓名 450S手机 451S电话 452S寄件单位 453S地址 454R姓名 455R手机 456R电话 457R收件单位 458R地址 459R内件品名 460S签名 461S月 462S日 463R备注"},
    {27,
     "471S姓名 472S城市 473S寄件单位 474S地址 475S邮编 476S手机 477S电话 478R内件品名 479R数量 480S签名 481S年 482S月 483S日 484R姓名 485R城市 486R收件单位 487R地址 488R邮编 489R手机 490R电话 491R城市/56"},
    {28,
     "492S姓名 493S城市 494S地址 495S寄件单位 496S手机 497S电话 498R内件品名 499S签名 500S年 501S月 502S日 503R姓名 504R城市 505R地址 506R收件单位 507R手机 508R电话 509R城市/29"},
    {29,
     "510S姓名 511S手机 512S电话 513S寄件单位 514S地址 515R姓名 516R手机 517R电话 518R收件单位 519R地址 520S签名 521S月 522S日 523R内件品名 524R数量 525S城市 526R城市 527R备注"},
    {30,
     "528R城市/48 529S姓名 530S城市 531S寄件单位 532S手机 533S地址 534S邮编 535R内件品名 536R备注 537R数量 538R姓名 539R城市 540R收件单位 541R手机 542R地址 543R邮编 544S签名 545S月 546S日"},
    {31,
     "547S城市 548R城市 549S寄件单位 550S姓名 551S手机 552S地址 553R收件单位 554R姓名 555R手机 556R地址 557R内件品名 558R数量 559S签名 560S月 561S日 562R备注"},
    {32,
     "563S城市 564R城市 565S寄件单位 566S姓名 567S地址 568S手机 569R收件单位 570R姓名 571R地址 572R电话 573R手机 574R内件品名 575R数量 576S签名 577S月 578S日 579R备注"},
    {33,
     "580S城市 581S寄件单位 582S地址 583S姓名 584S手机 585R城市 586R收件单位 587R地址 588R姓名 589R手机 590R内件品名 591R数量 592S签名 593S年 594S月 595S日 596R备注 597R城市/48"},
};

// One row of the dd window's template table. Page size is in page units, band and picture are in
// template pixels, and picturePixels is the size of the decoded image.
struct ExpectedTemplate {
    int number;
    const char* company;
    const char* variant;
    // Some page sizes are fractional, such as 2299.229. QCOMPARE on doubles compares them fuzzily.
    double pageWidth, pageLength;
    // The screen offset can be negative (-4), zero, or 25.
    int bandWidth, bandHeight, screenOffset;
    QRect picture;
    QSize picturePixels;
    int slotCount;
    // The dd window's banner position. Other windows take it from here unless bannerDifferences
    // lists them.
    QPoint banner;
};
const ExpectedTemplate expectedTemplates[] = {
    {1, "EMS", "", 2300, 1270, 869, 480, -4, {0, 1, 869, 475}, {870, 481}, 20, {72, 64}},
    {2, "申通", "模板二", 2300, 1270, 869, 480, -4, {0, 1, 869, 475}, {873, 480}, 18, {64, 64}},
    {3, "天天", "", 2300, 1270, 869, 480, -4, {0, 1, 869, 475}, {868, 480}, 20, {56, 88}},
    {4, "韵达", "模板二", 2300, 1270, 869, 480, -4, {0, 1, 869, 475}, {869, 480}, 21, {56, 56}},
    {5, "国通", "", 2300, 1270, 869, 480, -4, {0, 1, 869, 473}, {869, 474}, 18, {56, 80}},
    {6, "汇通", "", 2300, 1270, 869, 480, -4, {0, 1, 869, 477}, {869, 480}, 19, {56, 64}},
    {7, "CCES", "", 2300, 1270, 869, 480, -4, {0, 1, 869, 476}, {870, 481}, 17, {64, 88}},
    {8, "速尔", "模板一", 2300, 1270, 869, 480, -4, {0, 1, 869, 477}, {870, 481}, 17, {64, 72}},
    {9, "顺丰", "模板二", 2299.229, 1502.833, 869, 568, 0, {0, 1, 868, 566}, {869, 572}, 17, {56, 96}},
    {10, "中通", "模板一", 2300, 1270, 869, 480, 0, {0, 1, 869, 475}, {869, 474}, 20, {56, 72}},
    {11, "圆通", "", 2300, 1270, 869, 480, 0, {0, 1, 869, 477}, {904, 500}, 21, {56, 64}},
    {12, "宅急送", "", 2299.229, 1410, 869, 533, 0, {0, 1, 869, 529}, {869, 530}, 15, {72, 112}},
    {13, "德邦", "模板一", 2299.229, 1410, 869, 533, 0, {0, 1, 869, 530}, {900, 553}, 18, {64, 56}},
    {14, "申通", "模板一", 2300, 1270, 869, 480, -4, {0, 1, 869, 477}, {870, 481}, 18, {56, 64}},
    {15, "韵达", "模板一", 2300, 1270, 869, 480, 0, {0, 1, 869, 477}, {870, 481}, 22, {64, 72}},
    {16, "顺丰", "模板一", 2300, 1270, 869, 480, -4, {0, 1, 869, 475}, {870, 481}, 17, {80, 88}},
    {17, "全一", "", 2300, 1270, 869, 480, -4, {0, 1, 869, 475}, {871, 480}, 17, {72, 80}},
    {18, "顺丰", "模板三", 2159, 1402.292, 816, 530, 25, {0, 0, 816, 528}, {869, 563}, 17, {56, 80}},
    {19, "能达", "", 2300, 1270, 869, 480, 0, {0, 1, 869, 477}, {869, 481}, 18, {72, 72}},
    {20, "信丰", "", 2300, 1270, 869, 480, 0, {0, 1, 869, 477}, {869, 481}, 18, {72, 40}},
    {21, "联昊通", "", 2159, 1402.292, 816, 530, 25, {0, 0, 816, 528}, {770, 502}, 16, {56, 56}},
    {22, "顺丰", "模板四", 2159, 1402.292, 816, 530, 25, {0, 0, 816, 528}, {770, 503}, 18, {56, 72}},
    {23, "增益", "", 2300, 1270, 869, 480, 0, {0, 1, 869, 477}, {870, 481}, 17, {72, 80}},
    {24, "安捷", "", 2300, 1270, 869, 480, 0, {0, 1, 869, 477}, {870, 481}, 18, {64, 64}},
    {25, "快捷", "", 2300, 1270, 869, 480, 0, {0, 1, 869, 475}, {870, 481}, 16, {56, 72}},
    {26, "速尔", "模板二", 2299.229, 1402.292, 869, 530, -4, {0, 1, 869, 528}, {902, 551}, 17, {72, 64}},
    {27, "韵达", "模板三", 2300, 1270, 869, 480, 0, {0, 1, 869, 477}, {870, 481}, 21, {64, 72}},
    {28, "中通", "模板二", 2300, 1270, 869, 480, 0, {0, 1, 869, 475}, {870, 481}, 18, {64, 72}},
    {29, "龙邦", "", 2299.229, 1402.292, 869, 530, 0, {0, 0, 869, 528}, {870, 526}, 18, {64, 32}},
    {30, "全峰", "", 2300, 1270, 869, 480, 0, {0, 1, 869, 477}, {870, 481}, 19, {64, 88}},
    {31, "德邦", "模板二", 2299.229, 1410, 869, 533, 0, {0, 1, 869, 530}, {905, 551}, 16, {64, 72}},
    {32, "顺丰", "模板五", 2300, 1270, 869, 480, -4, {0, 1, 869, 475}, {870, 481}, 17, {56, 88}},
    {33, "优速", "", 2300, 1270, 869, 480, -4, {0, 1, 869, 475}, {870, 481}, 18, {56, 48}},
};

struct ExpectedCaption {
    int number;
    const char* caption;
};
// Kept apart from expectedTemplates and looked up by number in templateTable, so the two tables
// need not line up row for row.
const ExpectedCaption expectedCaptions[] = {
    {1, "EMS快递单模板"},     {2, "申通快递单模板"},  {3, "天天快递单模板"},  {4, "韵达快递单模板"},
    {5, "国通快递单模板"},    {6, "汇通快递单模板"},  {7, "CCES快递单模板"},  {8, "速尔快递单模板"},
    {9, "顺丰快递单模板"},    {10, "中通快递单模板"}, {11, "圆通快递单模板"}, {12, "宅急送快递单模板"},
    {13, "德邦物流模板"},     {14, "申通快递单模板"}, {15, "韵达快递单模板"}, {16, "顺丰快递单模板"},
    {17, "全一快递单模板"},   {18, "顺丰快递单模板"}, {19, "能达快递单模板"}, {20, "信丰物流模板"},
    {21, "联昊通快递单模板"}, {22, "顺丰快递单模板"}, {23, "增益快递单模板"}, {24, "安捷快递单模板"},
    {25, "快捷快递单模板"},   {26, "速尔快递单模板"}, {27, "韵达快递单模板"}, {28, "中通快递单模板"},
    {29, "龙邦物流模板"},     {30, "全峰快递单模板"}, {31, "德邦快递单模板"}, {32, "顺丰快递单模板"},
    {33, "优速快递单模板"},
};

// Templates 1, 15, 18 in full and the other large-type boxes, as measured on the forms.
struct ExpectedRect {
    int slot;
    QRect rect;
};
// Rectangles in template pixels in the dd copy. measuredGeometry also checks them converted to
// tenths at 254/96 per pixel.
const ExpectedRect measuredRects[] = {
    {1, {120, 100, 97, 22}},     {2, {272, 88, 175, 22}},    {3, {272, 110, 175, 22}},   {4, {128, 132, 319, 22}},
    {5, {104, 155, 343, 22}},    {6, {328, 178, 119, 22}},   {7, {120, 216, 100, 22}},   {8, {272, 205, 175, 22}},
    {9, {272, 228, 175, 22}},    {10, {128, 250, 319, 22}},  {11, {104, 273, 343, 42}},  {12, {128, 317, 169, 22}},
    {13, {328, 317, 119, 22}},   {14, {88, 363, 57, 22}},    {15, {128, 386, 319, 22}},  {16, {672, 195, 105, 22}},
    {17, {624, 222, 49, 22}},    {18, {685, 222, 25, 22}},   {19, {717, 222, 25, 22}},   {20, {648, 368, 121, 41}},
    {254, {128, 106, 69, 22}},   {255, {248, 106, 143, 22}}, {256, {128, 135, 263, 22}}, {257, {128, 160, 263, 49}},
    {258, {128, 211, 65, 22}},   {259, {246, 210, 143, 22}}, {260, {246, 235, 143, 22}}, {261, {176, 350, 177, 39}},
    {262, {360, 350, 30, 22}},   {263, {451, 105, 86, 22}},  {264, {600, 105, 158, 22}}, {265, {451, 135, 308, 22}},
    {266, {451, 160, 308, 49}},  {267, {451, 211, 89, 22}},  {268, {597, 211, 161, 22}}, {269, {597, 234, 161, 22}},
    {270, {448, 288, 81, 22}},   {271, {416, 312, 49, 22}},  {272, {476, 312, 25, 22}},  {273, {512, 312, 25, 22}},
    {274, {424, 405, 121, 22}},  {470, {550, 344, 201, 73}}, {309, {565, 76, 65, 22}},   {310, {630, 76, 65, 22}},
    {311, {104, 132, 153, 45}},  {312, {288, 148, 71, 22}},  {313, {80, 178, 281, 49}},  {314, {168, 228, 185, 22}},
    {315, {168, 250, 185, 22}},  {316, {104, 284, 153, 39}}, {317, {288, 300, 71, 22}},  {318, {80, 330, 281, 49}},
    {319, {168, 378, 185, 22}},  {320, {168, 400, 185, 22}}, {321, {56, 448, 305, 22}},  {322, {664, 312, 89, 22}},
    {323, {600, 353, 25, 22}},   {324, {638, 353, 25, 22}},  {325, {576, 480, 185, 41}}, {464, {608, 344, 169, 65}},
    {465, {592, 40, 177, 65}},   {466, {592, 328, 161, 65}}, {467, {600, 368, 169, 57}}, {468, {528, 32, 241, 57}},
    {469, {622, 275, 113, 145}}, {491, {550, 352, 201, 73}}, {509, {560, 360, 193, 81}}, {528, {590, 51, 155, 54}},
    {597, {592, 80, 161, 65}},
};

struct ExpectedBanner {
    int templateNumber;
    PrintWindowKind window;
    QPoint banner;
};
// Only the (template, window) pairs whose banner differs from the dd value in expectedTemplates.
// Every pair not listed here expects that dd value.
const ExpectedBanner bannerDifferences[] = {
    {1, PrintWindowKind::Edd, {64, 64}},  {2, PrintWindowKind::Pd, {56, 64}},    {2, PrintWindowKind::Ped, {56, 64}},
    {4, PrintWindowKind::Edd, {64, 64}},  {4, PrintWindowKind::Pd, {64, 64}},    {4, PrintWindowKind::Ped, {64, 64}},
    {5, PrintWindowKind::Pd, {64, 80}},   {6, PrintWindowKind::Pd, {64, 64}},    {7, PrintWindowKind::Edd, {56, 88}},
    {9, PrintWindowKind::Pd, {64, 96}},   {9, PrintWindowKind::Ped, {64, 96}},   {10, PrintWindowKind::Pd, {56, 80}},
    {10, PrintWindowKind::Ped, {56, 80}}, {11, PrintWindowKind::Ped, {64, 64}},  {12, PrintWindowKind::Edd, {64, 104}},
    {12, PrintWindowKind::Pd, {72, 104}}, {12, PrintWindowKind::Ped, {64, 104}}, {14, PrintWindowKind::Edd, {48, 64}},
    {14, PrintWindowKind::Pd, {48, 64}},  {14, PrintWindowKind::Ped, {48, 64}},  {17, PrintWindowKind::Edd, {80, 80}},
    {17, PrintWindowKind::Pd, {80, 80}},  {17, PrintWindowKind::Ped, {80, 80}},  {21, PrintWindowKind::Ped, {56, 64}},
    {22, PrintWindowKind::Edd, {56, 64}}, {23, PrintWindowKind::Pd, {72, 88}},   {23, PrintWindowKind::Ped, {72, 88}},
    {25, PrintWindowKind::Edd, {64, 72}}, {25, PrintWindowKind::Pd, {64, 72}},   {25, PrintWindowKind::Ped, {64, 72}},
    {28, PrintWindowKind::Ped, {72, 72}}, {29, PrintWindowKind::Pd, {64, 40}},   {29, PrintWindowKind::Ped, {64, 40}},
    {30, PrintWindowKind::Pd, {64, 96}},  {30, PrintWindowKind::Ped, {64, 96}},  {31, PrintWindowKind::Pd, {64, 80}},
    {31, PrintWindowKind::Ped, {64, 80}},
};

// The form as its picture draws it, read back as the print window shows it: the picture scaled
// into its rectangle on the page. The pictures are drawn once (tools/formpictures) and kept, so
// this reading does not follow a later change of the catalogue's boxes.
class DrawnForm {
public:
    // The page is the template's band size, filled white, with the form picture scaled into
    // pictureRect. The picture's own pixel size may be larger than that rectangle.
    explicit DrawnForm(const WaybillTemplate& t) : m_page(t.band.asQSize(), QImage::Format_RGB32)
    {
        m_page.fill(Qt::white);
        QPainter painter(&m_page);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(t.pictureRect.asQRect()), formPicture(t));
        painter.end();
        // The paper: the commonest colour, to within the scanner's grain.
        QHash<QRgb, int> counts;
        // Sampling every third pixel in each direction is enough to find the commonest colour.
        for (int y = 0; y < m_page.height(); y += 3)
            for (int x = 0; x < m_page.width(); x += 3) {
                const QRgb p = m_page.pixel(x, y);
                // Clearing the low four bits of each channel puts colours into buckets 16 apart,
                // so scanner noise on the paper falls into one key.
                ++counts[qRgb(qRed(p) & 0xf0, qGreen(p) & 0xf0, qBlue(p) & 0xf0)];
            }
        // On QHash iterators, std::max_element compares the values, which are the counts. .key()
        // then gives the winning bucketed colour.
        m_paper = std::max_element(counts.begin(), counts.end()).key();
    }

    bool ink(int x, int y) const
    {
        // Points outside the page are never ink, so callers can probe x±1 and y±1 at the page
        // edge.
        if (!m_page.rect().contains(x, y))
            return false;
        const QRgb p = m_page.pixel(x, y);
        // A pixel is ink when any channel differs from the paper by more than 30. With a paper
        // channel of 240, a pixel channel of 200 (difference 40) is ink and 215 (difference 25) is
        // not.
        return std::max(
                   {qAbs(qRed(p) - qRed(m_paper)), qAbs(qGreen(p) - qGreen(m_paper)), qAbs(qBlue(p) - qBlue(m_paper))})
               > 30;
    }

    // Of the columns `from`..`to`, those with ink in row `y` or a row next to it (a thin rule
    // between two rows of pixels inks both faintly).
    int inkedColumns(int y, int from, int to) const
    {
        int inked = 0;
        for (int x = from; x <= to; ++x)
            inked += ink(x, y - 1) || ink(x, y) || ink(x, y + 1);
        return inked;
    }
    int inkedRows(int x, int from, int to) const
    {
        int inked = 0;
        for (int y = from; y <= to; ++y)
            inked += ink(x - 1, y) || ink(x, y) || ink(x + 1, y);
        return inked;
    }

    // Where the rule in row `y` under column `through` ends, left and right. A line crossing the
    // row upright (a block's frame) is not the rule.
    std::pair<int, int> ruleEnds(int y, int through) const
    {
        // A column counts as rule only if it is not also inked 3 rows above and 3 rows below. Ink
        // at both places means an upright line crossing the row.
        const auto ruled = [&](int x) {
            return (ink(x, y - 1) || ink(x, y) || ink(x, y + 1)) && !(ink(x, y - 3) && ink(x, y + 3));
        };
        int left = through, right = through;
        // The walk stops at the first unruled column or at the page edge: column 0 on the left,
        // width − 1 on the right.
        while (left > 0 && ruled(left - 1))
            --left;
        while (right < m_page.width() - 1 && ruled(right + 1))
            ++right;
        return {left, right};
    }

    // The columns of `from`..`to` without ink in row `y` or a row next to it.
    QList<int> bareColumns(int y, int from, int to) const
    {
        QList<int> bare;
        for (int x = from; x <= to; ++x)
            if (!(ink(x, y - 1) || ink(x, y) || ink(x, y + 1)))
                bare << x;
        return bare;
    }

    // The row near `expected` ruled across the most of `from`..`to`; how many columns it misses.
    std::pair<int, int> ruleNear(int expected, int from, int to) const
    {
        // The search starts with the expected row missing every column, so any scanned row that
        // misses fewer wins. On equal misses, the row nearer to expected wins. Expected row 122
        // scans rows 118 to 126.
        std::pair<int, int> best{expected, to - from + 1};
        for (int y = expected - 4; y <= expected + 4; ++y) {
            const int missed = to - from + 1 - inkedColumns(y, from, to);
            if (missed < best.second || (missed == best.second && qAbs(y - expected) < qAbs(best.first - expected)))
                best = {y, missed};
        }
        return best;
    }
    std::pair<int, int> sideNear(int expected, int from, int to) const
    {
        // The same search turned sideways: columns within ±4 of expected, scored by the rows they
        // leave uninked.
        std::pair<int, int> best{expected, to - from + 1};
        for (int x = expected - 4; x <= expected + 4; ++x) {
            const int missed = to - from + 1 - inkedRows(x, from, to);
            if (missed < best.second || (missed == best.second && qAbs(x - expected) < qAbs(best.first - expected)))
                best = {x, missed};
        }
        return best;
    }

private:
    QImage m_page;
    QRgb m_paper;
};

// Where a box does not sit on the field its form draws for it, said in words; empty when it
// does. A box of ordinary type is ruled beneath along its whole width, its rule within a pixel
// of its bottom edge; a box of large type is framed 2 px outside its edges.
QString offItsField(const DrawnForm& form, const QRect& box, bool largeType)
{
    QStringList off;
    // Ordinary type is judged by the rule under the box, and large type by a frame around it.
    if (!largeType) {
        // QRect::bottom() is top + height − 1, so the expected rule row is the first row below the
        // box. Slot 1 at (120,100,97,22) has bottom 121, so the expected row is 122.
        const auto [y, missed] = form.ruleNear(box.bottom() + 1, box.left(), box.right());
        // Up to eight of the bare columns are listed, enough to place the gap without flooding the
        // message.
        if (missed > 0) {
            QStringList bare;
            for (int x : form.bareColumns(y, box.left(), box.right()))
                bare << QString::number(x);
            off << QStringLiteral("%1 of its %2 columns have no rule beneath (row %3: %4)")
                       .arg(missed)
                       .arg(box.width())
                       .arg(y)
                       .arg(bare.mid(0, 8).join(QLatin1Char(' ')));
        } else if (qAbs(y - (box.bottom() + 1)) > 1)
            off << QStringLiteral("its rule is %1 px below its bottom edge").arg(y - box.bottom());
        else {
            // Drawn from 2 px left of the box to 2 px right of it, its ends blurred by a few pixels.
            // A left end much further out joins a neighbour's rule or a frame and says nothing; on
            // the right a label often follows closely, so only a rule stopping short counts there.
            const auto [left, right] = form.ruleEnds(y, box.center().x());
            // For a box whose left edge is 120, a rule ending on the left at 116 to 120 passes.
            // Ends at 121 or beyond, or at 111 to 115, are reported. Ends at 110 or further out
            // are ignored.
            const bool leftOff = left > box.left() || (left < box.left() - 5 && left >= box.left() - 9);
            // The rule may stop at most 1 px short of the box's right edge, but may run on past
            // it.
            const bool rightOff = right < box.right() - 1;
            if (leftOff || rightOff)
                off << QStringLiteral("its rule runs from %1 to %2, the box from %3 to %4")
                           .arg(left)
                           .arg(right)
                           .arg(box.left())
                           .arg(box.right());
        }
        return off.join(QStringLiteral(", "));
    }
    // QRect right and bottom are inclusive, so +3 puts the frame 2 px past the box's exclusive
    // edge. Box (550,344,201,73) gets frame sides at 548, 342, 753 and 419.
    const QRect frame = box.adjusted(-2, -2, 3, 3);
    const auto check = [&](const char* side, std::pair<int, int> found, int expected, int length) {
        // A side is off when more than a twentieth of its length is unframed or its line lies over
        // 1 px from the expected place. A 201 px side tolerates 10 unframed columns.
        if (found.second > length / 20 || qAbs(found.first - expected) > 1)
            off << QStringLiteral("%1 side at %2, %3 px unframed (frame expected at %4)")
                       .arg(QLatin1String(side))
                       .arg(found.first)
                       .arg(found.second)
                       .arg(expected);
    };
    check("top", form.ruleNear(frame.top(), box.left(), box.right()), frame.top(), box.width());
    check("bottom", form.ruleNear(frame.bottom(), box.left(), box.right()), frame.bottom(), box.width());
    check("left", form.sideNear(frame.left(), box.top(), box.bottom()), frame.left(), box.height());
    check("right", form.sideNear(frame.right(), box.top(), box.bottom()), frame.right(), box.height());
    return off.join(QStringLiteral(", "));
}

const Catalogue& copyOf(PrintWindowKind kind)
{
    // Function-local statics: each copy is built on first use and shared by every test after that,
    // so tests that change a catalogue must build their own.
    static const Catalogue dd(PrintWindowKind::Dd), edd(PrintWindowKind::Edd), pd(PrintWindowKind::Pd),
        ped(PrintWindowKind::Ped);
    switch (kind) {
    case PrintWindowKind::Dd: return dd;
    case PrintWindowKind::Edd: return edd;
    case PrintWindowKind::Pd: return pd;
    case PrintWindowKind::Ped: return ped;
    }
    // Not reached, since the switch covers every enumerator. It gives the function a return on all
    // paths.
    return dd;
}

// The field the form draws for box `slot`: one picture serves every window's copy of a template,
// and draws each field round that box in all of them.
QRect fieldOf(const WaybillTemplate& t, int slot)
{
    // The rectangles for the slot are united across the copies of all windows that share this
    // picture. Where the windows differ, for example slot 133 at width 161 in dd and 119
    // elsewhere, the wider field is checked.
    QRect field;
    for (PrintWindowKind kind : allPrintWindowKinds)
        for (const WaybillTemplate& copy : copyOf(kind).templates())
            if (copy.pictureResource == t.pictureResource)
                for (const TextSlot& s : copy.textSlots)
                    if (s.number == slot)
                        field |= s.rect.asQRect();
    return field;
}

int overlap(const QRect& a, const QRect& b)
{
    const QRect i = a.intersected(b);
    // The smaller side of the intersection, so a long 1 px strip counts as 1. Rectangles that only
    // touch edge to edge intersect in an empty rect and give 0.
    return i.isEmpty() ? 0 : qMin(i.width(), i.height());
}

SlotRows rowsFrom(const QHash<QString, QString>& sender, const QHash<QString, QString>& recipient)
{
    // The hashes are captured by value, so the lookups outlive this call. A column that is absent
    // gives a null QString.
    return {[sender](const QString& c) { return sender.value(c); },
            [recipient](const QString& c) { return recipient.value(c); }};
}

// The lines fillTemplate gave the slot numbered `slotNumber` of the template.
QStringList linesOf(const WaybillTemplate& t, const QList<FittedText>& filled, int slotNumber)
{
    // This relies on fillTemplate returning one entry per slot, in the template's slot order.
    for (qsizetype i = 0; i < t.textSlots.size(); ++i)
        if (t.textSlots.at(i).number == slotNumber)
            return filled.at(i).lines;
    // A missing slot returns a readable line rather than an empty list, so a QCOMPARE failure
    // names the problem and cannot pass as an empty box.
    return {QStringLiteral("no slot %1 in template %2").arg(slotNumber).arg(t.number)};
}

// One value of a window's copy, named the way the difference table below names it.
double valueOf(const Catalogue& c, const QString& what, int number)
{
    // A "slot." or "view." prefix selects the print rect or the view rect, and the field name
    // follows the 5-character prefix.
    if (what.startsWith(QLatin1String("slot.")) || what.startsWith(QLatin1String("view."))) {
        const TextSlot& s = c.slot(number);
        const QRect r = (what.startsWith(QLatin1String("slot.")) ? s.rect : s.viewRect).asQRect();
        const QString field = what.mid(5);
        if (field == QLatin1String("x"))
            return r.x();
        if (field == QLatin1String("y"))
            return r.y();
        if (field == QLatin1String("w"))
            return r.width();
        if (field == QLatin1String("h"))
            return r.height();
        // Bold is given as 1 or 0 so it fits the table's doubles.
        if (field == QLatin1String("bold"))
            return s.font.bold() ? 1 : 0;
    }
    // Any other name is read from the template with that number.
    const WaybillTemplate& t = c.waybillTemplate(number);
    if (what == QLatin1String("page.length"))
        return t.pageLength.value;
    if (what == QLatin1String("band.h"))
        return t.band.height.value;
    if (what == QLatin1String("picture.y"))
        return t.pictureRect.y.value;
    if (what == QLatin1String("picture.h"))
        return t.pictureRect.height.value;
    if (what == QLatin1String("picture.pw"))
        return t.pictureSize.width();
    if (what == QLatin1String("picture.ph"))
        return t.pictureSize.height();
    if (what == QLatin1String("offset"))
        return t.screenOffset.value;
    // A misspelt item in the table aborts the run instead of comparing against a made-up value.
    qFatal("unknown item %s", qPrintable(what));
}

}

class TestCatalogue : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Font substitutions go in before any test measures text or checks a font family.
    void initTestCase() { installFontSubstitutions(); }

    void bindings_data()
    {
        QTest::addColumn<int>("templateNumber");
        QTest::addColumn<QString>("bindings");
        for (const auto& b : expectedBindings)
            QTest::addRow("template %d", b.templateNumber) << b.templateNumber << QString::fromUtf8(b.bindings);
    }
    void bindings()
    {
        QFETCH(int, templateNumber);
        QFETCH(QString, bindings);
        // Captures the slot number, S or R, the column up to an optional slash, and the pixel size
        // after it.
        static const QRegularExpression item(QStringLiteral("^(\\d+)([SR])([^/]+)(?:/(\\d+))?$"));
        // Every window's copy must carry the same bindings.
        for (PrintWindowKind kind : allPrintWindowKinds) {
            const WaybillTemplate& t = copyOf(kind).waybillTemplate(templateNumber);
            const QStringList expected = bindings.split(QLatin1Char(' '));
            QCOMPARE(t.textSlots.size(), expected.size());
            QList<int> numbers;
            for (const QString& e : expected) {
                const auto m = item.match(e);
                QVERIFY2(m.hasMatch(), qPrintable(e));
                const int number = m.captured(1).toInt();
                const TextSlot& s = copyOf(kind).slot(number);
                QCOMPARE(s.templateNumber, templateNumber);
                QCOMPARE(s.role, m.captured(2) == QLatin1String("S") ? SlotRole::Sender : SlotRole::Recipient);
                QCOMPARE(s.column, m.captured(3));
                // Items without "/px" expect 15 px, and large type is exactly the case where the
                // size is not 15.
                const int px = m.captured(4).isEmpty() ? 15 : m.captured(4).toInt();
                QCOMPARE(s.fontPixelSize(), px);
                QCOMPARE(s.largeType, px != 15);
                QCOMPARE(s.font.family(), QStringLiteral("宋体"));
                numbers << number;
            }
            // The template's own list is in ascending slot number.
            std::sort(numbers.begin(), numbers.end());
            for (int i = 0; i < numbers.size(); ++i)
                QCOMPARE(t.textSlots[i].number, numbers[i]);
        }
    }

    void slotNumbersOnceEach()
    {
        for (PrintWindowKind kind : allPrintWindowKinds) {
            // Sized slotCount + 1 so a slot number indexes the list directly. Index 0 is unused.
            QList<int> seen(Catalogue::slotCount + 1, 0);
            for (const WaybillTemplate& t : copyOf(kind).templates())
                for (const TextSlot& s : t.textSlots) {
                    QVERIFY(s.number >= 1 && s.number <= Catalogue::slotCount);
                    ++seen[s.number];
                    // The reverse lookup must agree with the template that actually holds the
                    // slot.
                    QCOMPARE(copyOf(kind).templateOfSlot(s.number), t.number);
                }
            for (int n = 1; n <= Catalogue::slotCount; ++n)
                QVERIFY2(seen[n] == 1, qPrintable(QStringLiteral("slot %1 seen %2 times").arg(n).arg(seen[n])));
        }
    }

    void templateTable_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(expectedTemplates)); ++i)
            QTest::addRow("template %d", expectedTemplates[i].number) << i;
    }
    void templateTable()
    {
        QFETCH(int, index);
        const ExpectedTemplate& e = expectedTemplates[index];
        // Only the dd copy is checked here. windowDifferences and bannerPositions cover how the
        // other windows differ.
        const WaybillTemplate& t = copyOf(PrintWindowKind::Dd).waybillTemplate(e.number);
        QCOMPARE(t.number, e.number);
        QCOMPARE(t.company, QString::fromUtf8(e.company));
        QCOMPARE(t.variant, QString::fromUtf8(e.variant));
        QCOMPARE(t.pageWidth.value, e.pageWidth);
        QCOMPARE(t.pageLength.value, e.pageLength);
        QCOMPARE(t.band.asQSize(), QSize(e.bandWidth, e.bandHeight));
        QCOMPARE(t.screenOffset.value, e.screenOffset);
        QCOMPARE(t.pictureRect.asQRect(), e.picture);
        QCOMPARE(t.pictureSize, e.picturePixels);
        QCOMPARE(t.textSlots.size(), e.slotCount);
        QCOMPARE(t.banner.asQPoint(), e.banner);
        // The caption table covers every number from 1 to 33, so the search always finds its row.
        const auto caption = std::find_if(std::begin(expectedCaptions), std::end(expectedCaptions),
                                          [&](const ExpectedCaption& c) { return c.number == e.number; });
        QCOMPARE(t.caption, QString::fromUtf8(caption->caption));
    }

    void measuredGeometry_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QRect>("rect");
        for (const auto& r : measuredRects)
            QTest::addRow("slot %d", r.slot) << r.slot << r.rect;
    }
    void measuredGeometry()
    {
        QFETCH(int, slot);
        QFETCH(QRect, rect);
        const TextSlot& s = copyOf(PrintWindowKind::Dd).slot(slot);
        QCOMPARE(s.rect.asQRect(), rect);
        // Tenths are pixels × 254 / 96, left unrounded. Slot 1's x of 120 becomes 317.5.
        QCOMPARE(s.rectTenths().asQRectF(), QRectF(rect.x() * 254.0 / 96, rect.y() * 254.0 / 96,
                                                   rect.width() * 254.0 / 96, rect.height() * 254.0 / 96));
    }

    void outputGeometryIsUnrounded()
    {
        const TextSlot& s = copyOf(PrintWindowKind::Dd).slot(1);
        QCOMPARE(s.rectTenths().x.value, 317.5);
        // 22 px × 254 / 96 = 58.2083…, compared within 1e-6 because the value is not whole.
        QVERIFY(qAbs(s.rectTenths().height.value - 58.208333) < 1e-6);
        QCOMPARE(tenthsFromPixels(TemplatePixels(869)).value, 869 * 254.0 / 96);
        // The edd copy's template 12 band is 529 px high, and 529 × 254 / 96 = 1399.6458…
        QVERIFY(qAbs(copyOf(PrintWindowKind::Edd).waybillTemplate(12).bandHeightTenths().value - 1399.6458) < 1e-4);
    }

    void typeSizes_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("points");
        // The rows match px × 72 / 96 rounded to the nearest point: 15 px gives 11.25, so 11, and
        // 29 px gives 21.75, so 22.
        QTest::newRow("ordinary") << 1 << 15 << 11;
        QTest::newRow("29 px city") << 509 << 29 << 22;
        QTest::newRow("48 px city") << 464 << 48 << 36;
        QTest::newRow("56 px city") << 470 << 56 << 42;
    }
    void typeSizes()
    {
        QFETCH(int, slot);
        QFETCH(int, pixels);
        QFETCH(int, points);
        const TextSlot& s = copyOf(PrintWindowKind::Dd).slot(slot);
        QCOMPARE(s.fontPixelSize(), pixels);
        QCOMPARE(s.fontPointSize(), points);
        QVERIFY(s.font.bold());
        QCOMPARE(s.colour, QColor(Qt::black));
    }

    void everyBoxInsideItsPage()
    {
        for (PrintWindowKind kind : allPrintWindowKinds)
            for (const WaybillTemplate& t : copyOf(kind).templates()) {
                // The page is the template's band. Both the print rect and the view rect of every
                // box must lie inside it.
                const QRect page(QPoint(0, 0), t.band.asQSize());
                for (const TextSlot& s : t.textSlots) {
                    const QString where = QStringLiteral("%1 slot %2").arg(printWindowKindName(kind)).arg(s.number);
                    QVERIFY2(page.contains(s.rect.asQRect()), qPrintable(where));
                    QVERIFY2(page.contains(s.viewRect.asQRect()), qPrintable(where + QStringLiteral(" view")));
                }
            }
    }

    // Boxes of one template do not overlap; the measured template 18 has one 1 px touch.
    void noOverlaps()
    {
        for (PrintWindowKind kind : allPrintWindowKinds)
            for (const WaybillTemplate& t : copyOf(kind).templates())
                for (int i = 0; i < t.textSlots.size(); ++i)
                    for (int j = i + 1; j < t.textSlots.size(); ++j) {
                        const int o = overlap(t.textSlots[i].rect.asQRect(), t.textSlots[j].rect.asQRect());
                        const QString where = QStringLiteral("%1: slots %2 and %3 overlap by %4 px")
                                                  .arg(printWindowKindName(kind))
                                                  .arg(t.textSlots[i].number)
                                                  .arg(t.textSlots[j].number)
                                                  .arg(o);
                        // Template 18 may have boxes overlapping by 1 px; in every other template
                        // the overlap must be 0.
                        QVERIFY2(o <= (t.number == 18 ? 1 : 0), qPrintable(where));
                    }
    }

    // The banner is printed in the form's top strip, clear of every text box.
    void bannerClearOfBoxes()
    {
        // The banner is treated as a 305 × 23 px box at each window's own banner position.
        const QSize banner(305, 23);
        for (PrintWindowKind kind : allPrintWindowKinds)
            for (const WaybillTemplate& t : copyOf(kind).templates())
                for (const TextSlot& s : t.textSlots)
                    QVERIFY2(!s.rect.asQRect().intersects(QRect(t.banner.asQPoint(), banner)),
                             qPrintable(QStringLiteral("%1 template %2 slot %3")
                                            .arg(printWindowKindName(kind))
                                            .arg(t.number)
                                            .arg(s.number)));
    }

    // The box sizes every form keeps to: one-line boxes 22 px high, taller boxes only for
    // text that runs on, 25..118 px high and 25..377 px wide, date boxes 25 px wide.
    void boxSizes()
    {
        const QStringList tallColumns{QStringLiteral("地址"),     QStringLiteral("寄件单位"),
                                      QStringLiteral("收件单位"), QStringLiteral("内件品名"),
                                      QStringLiteral("备注"),     QStringLiteral("电话"),
                                      QStringLiteral("姓名")};
        int oneLine = 0;
        for (const WaybillTemplate& t : copyOf(PrintWindowKind::Dd).templates())
            for (const TextSlot& s : t.textSlots) {
                const QString where = QStringLiteral("slot %1").arg(s.number);
                const QRect r = s.rect.asQRect();
                // Boxes of 22 px height are counted across the dd copy. The closing range catches
                // a wholesale change without fixing the exact count.
                if (r.height() == 22)
                    ++oneLine;
                // Large-type boxes only need a height from 54 to 145 px; the size rules below are
                // for ordinary type.
                if (s.largeType) {
                    QVERIFY2(r.height() >= 54 && r.height() <= 145, qPrintable(where));
                    continue;
                }
                QVERIFY2(r.width() >= 25 && r.width() <= 377, qPrintable(where));
                QVERIFY2(r.height() == 22 || (r.height() >= 25 && r.height() <= 118), qPrintable(where));
                // Only the columns listed in tallColumns may have boxes taller than one line.
                if (r.height() != 22)
                    QVERIFY2(tallColumns.contains(s.column), qPrintable(where));
                if (s.column == QStringLiteral("月") || s.column == QStringLiteral("日"))
                    QVERIFY2(r.width() == 25, qPrintable(where));
            }
        QVERIFY2(oneLine >= 440 && oneLine <= 480, qPrintable(QString::number(oneLine)));
    }

    void windowDifferences_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("number");
        // The values are indexed by int(kind) in the order dd, edd, pd, ped, so that order must
        // match the enum's values.
        QTest::addColumn<QList<double>>("values");   // dd, edd, pd, ped
        using V = QList<double>;
        QTest::newRow("8: width of 133") << "slot.w" << 133 << V{161, 119, 119, 119};
        QTest::newRow("8: width of 138") << "slot.w" << 138 << V{161, 119, 119, 119};
        QTest::newRow("8: view of 138 follows") << "view.w" << 138 << V{161, 119, 119, 119};
        QTest::newRow("8: x of 141") << "slot.x" << 141 << V{64, 66, 66, 66};
        QTest::newRow("8: x of 142") << "slot.x" << 142 << V{68, 68, 68, 72};
        QTest::newRow("8: width of 142") << "slot.w" << 142 << V{73, 73, 73, 65};
        QTest::newRow("9: page length") << "page.length" << 9 << V{1502.833, 1502.833, 1505.479, 1505.479};
        QTest::newRow("9: band stays") << "band.h" << 9 << V{568, 568, 568, 568};
        QTest::newRow("9: picture height") << "picture.h" << 9 << V{566, 566, 565, 565};
        // Only the ped copy of template 9 uses a larger picture, 2733 × 1796 px, scaled into the
        // same rectangle.
        QTest::newRow("9: picture width px") << "picture.pw" << 9 << V{869, 869, 869, 2733};
        QTest::newRow("9: picture height px") << "picture.ph" << 9 << V{572, 572, 572, 1796};
        QTest::newRow("10: y of 170") << "slot.y" << 170 << V{288, 296, 296, 296};
        QTest::newRow("12: band height") << "band.h" << 12 << V{533, 529, 533, 533};
        QTest::newRow("12: height of 207") << "slot.h" << 207 << V{22, 39, 22, 22};
        QTest::newRow("12: height of 212") << "slot.h" << 212 << V{22, 39, 22, 22};
        QTest::newRow("12: type of 203") << "slot.bold" << 203 << V{1, 0, 1, 1};
        QTest::newRow("12: type of 210") << "slot.bold" << 210 << V{1, 0, 1, 1};
        QTest::newRow("12: type of 217") << "slot.bold" << 217 << V{1, 0, 1, 1};
        QTest::newRow("11: type of 202 untouched") << "slot.bold" << 202 << V{1, 1, 1, 1};
        QTest::newRow("13: type of 218 untouched") << "slot.bold" << 218 << V{1, 1, 1, 1};
        QTest::newRow("13: width of 227") << "slot.w" << 227 << V{129, 129, 129, 121};
        QTest::newRow("14: width of 252") << "slot.w" << 252 << V{137, 137, 153, 153};
        QTest::newRow("14: x of 253") << "slot.x" << 253 << V{616, 616, 640, 640};
        QTest::newRow("14: width of 253") << "slot.w" << 253 << V{161, 160, 136, 136};
        QTest::newRow("16: height of 277") << "slot.h" << 277 << V{41, 39, 39, 39};
        QTest::newRow("18: height of 311") << "slot.h" << 311 << V{45, 39, 39, 39};
        QTest::newRow("18: picture y") << "picture.y" << 18 << V{0, 0, 1, 0};
        QTest::newRow("18: picture height") << "picture.h" << 18 << V{528, 528, 526, 526};
        QTest::newRow("20: height of 357") << "slot.h" << 357 << V{61, 61, 22, 61};
        QTest::newRow("20: width of 346") << "slot.w" << 346 << V{153, 153, 153, 129};
        QTest::newRow("20: width of 351") << "slot.w" << 351 << V{153, 153, 153, 124};
        QTest::newRow("21: height of 372") << "slot.h" << 372 << V{39, 22, 39, 39};
        QTest::newRow("28: screen offset") << "offset" << 28 << V{0, -4, -4, -4};
        QTest::newRow("view 146 width") << "view.w" << 146 << V{68, 68, 68, 68};
        QTest::newRow("slot 146 width") << "slot.w" << 146 << V{65, 65, 65, 65};
        QTest::newRow("view 309 width") << "view.w" << 309 << V{68, 68, 68, 68};
        QTest::newRow("view 147 width") << "view.w" << 147 << V{67, 67, 67, 67};
        QTest::newRow("view 310 width") << "view.w" << 310 << V{67, 67, 67, 67};
        QTest::newRow("slot 310 width") << "slot.w" << 310 << V{65, 65, 65, 65};
        QTest::newRow("view 206 y") << "view.y" << 206 << V{208, 208, 208, 208};
        QTest::newRow("slot 206 y") << "slot.y" << 206 << V{209, 209, 209, 209};
        QTest::newRow("view 427 width") << "view.w" << 427 << V{132, 132, 132, 132};
        QTest::newRow("slot 427 width") << "slot.w" << 427 << V{124, 124, 124, 124};
        QTest::newRow("view 567 width") << "view.w" << 567 << V{316, 316, 316, 316};
        QTest::newRow("slot 567 width") << "slot.w" << 567 << V{305, 305, 305, 305};
        QTest::newRow("view 100 x") << "view.x" << 100 << V{64, 64, 80, 64};
        QTest::newRow("slot 100 x") << "slot.x" << 100 << V{64, 64, 64, 64};
    }
    void windowDifferences()
    {
        QFETCH(QString, what);
        QFETCH(int, number);
        QFETCH(QList<double>, values);
        for (PrintWindowKind kind : allPrintWindowKinds)
            QCOMPARE(valueOf(copyOf(kind), what, number), values[int(kind)]);
    }

    // Outside the listed differences the four copies agree.
    void copiesAgreeElsewhere()
    {
        // Every slot named in the difference table by rect or view rect. Slot 100 is in the set
        // only because its view x differs in pd.
        const QSet<int> differing{133, 138, 141, 142, 170, 207, 212, 227, 252, 253, 277, 311, 357, 346, 351, 372, 100};
        const Catalogue& dd = copyOf(PrintWindowKind::Dd);
        for (PrintWindowKind kind : allPrintWindowKinds)
            for (int n = 1; n <= Catalogue::slotCount; ++n) {
                if (differing.contains(n))
                    continue;
                const TextSlot& s = copyOf(kind).slot(n);
                QCOMPARE(s.rect, dd.slot(n).rect);
                QCOMPARE(s.viewRect, dd.slot(n).viewRect);
                // Template 12's fonts are skipped for all its slots because the edd copy drops
                // bold on 203, 210 and 217.
                if (s.templateNumber != 12)
                    QCOMPARE(s.font, dd.slot(n).font);
            }
    }

    void bannerPositions_data()
    {
        QTest::addColumn<int>("templateNumber");
        for (int n = 1; n <= Catalogue::templateCount; ++n)
            QTest::addRow("template %d", n) << n;
    }
    void bannerPositions()
    {
        QFETCH(int, templateNumber);
        // Indexing by number − 1 relies on expectedTemplates listing templates 1 to 33 in order.
        const QPoint dd = expectedTemplates[templateNumber - 1].banner;
        for (PrintWindowKind kind : allPrintWindowKinds) {
            QPoint expected = dd;
            // Each (template, window) pair appears at most once in bannerDifferences, so at most
            // one entry replaces the dd value.
            for (const auto& d : bannerDifferences)
                if (d.templateNumber == templateNumber && d.window == kind)
                    expected = d.banner;
            QCOMPARE(copyOf(kind).waybillTemplate(templateNumber).banner.asQPoint(), expected);
        }
    }

    void yearOnlyOnSeventeenTemplates()
    {
        QList<int> withYear;
        for (const WaybillTemplate& t : copyOf(PrintWindowKind::Dd).templates())
            for (const TextSlot& s : t.textSlots)
                if (s.column == QStringLiteral("年"))
                    withYear << t.number;
        // Each template appears once because no template has more than one 年 box. templates()
        // yields them in ascending number, so the list is already sorted.
        QCOMPARE(withYear, (QList<int>{1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 17, 24, 27, 28, 33}));
    }

    // Every box of every window sits on the field its form picture draws for it.
    void boxesSitOnTheirFormsFields_data()
    {
        QTest::addColumn<PrintWindowKind>("window");
        QTest::addColumn<int>("templateNumber");
        for (PrintWindowKind kind : allPrintWindowKinds)
            for (int n = 1; n <= Catalogue::templateCount; ++n)
                QTest::addRow("%s %d", qPrintable(printWindowKindName(kind)), n) << kind << n;
    }
    void boxesSitOnTheirFormsFields()
    {
        QFETCH(PrintWindowKind, window);
        QFETCH(int, templateNumber);
        const WaybillTemplate& t = copyOf(window).waybillTemplate(templateNumber);
        const DrawnForm form(t);
        QStringList wrong;
        for (const TextSlot& slot : t.textSlots) {
            // The box is checked against its field as united across the windows, by rule or by
            // frame depending on largeType.
            const QString off = offItsField(form, fieldOf(t, slot.number), slot.largeType);
            if (!off.isEmpty())
                wrong << QStringLiteral("slot %1 (%2): %3").arg(slot.number).arg(slot.column, off);
        }
        // All misplaced boxes of the template are collected before failing, so a single run
        // reports every one.
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // The reading above finds a box moved by a millimetre (4 px: whole pixels) either way, and
    // boxes on another template's form.
    void aBoxOffItsFieldIsFound_data()
    {
        QTest::addColumn<PrintWindowKind>("window");
        QTest::addColumn<int>("templateNumber");
        for (PrintWindowKind kind : allPrintWindowKinds)
            for (int n : {1, 9, 15, 28})
                QTest::addRow("%s %d", qPrintable(printWindowKindName(kind)), n) << kind << n;
    }
    void aBoxOffItsFieldIsFound()
    {
        QFETCH(PrintWindowKind, window);
        QFETCH(int, templateNumber);
        const WaybillTemplate& t = copyOf(window).waybillTemplate(templateNumber);
        const DrawnForm form(t);
        // Every move of every box, but where the form draws another line a millimetre away (a
        // block's frame under its last field, a neighbour's rule joining this one) the moved box
        // sits on a line too: nine moves in ten at least are seen.
        int moves = 0, found = 0;
        QStringList unseen;
        for (const TextSlot& slot : t.textSlots)
            for (const QPoint move : {QPoint(4, 0), QPoint(-4, 0), QPoint(0, 4), QPoint(0, -4)}) {
                ++moves;
                if (!offItsField(form, fieldOf(t, slot.number).translated(move), slot.largeType).isEmpty())
                    ++found;
                else
                    unseen << QStringLiteral("%1 by %2,%3").arg(slot.number).arg(move.x()).arg(move.y());
            }
        QVERIFY2(found * 10 >= moves * 9, qPrintable(QStringLiteral("%1 of %2 moves unseen: %3")
                                                         .arg(moves - found)
                                                         .arg(moves)
                                                         .arg(unseen.join(QStringLiteral(", ")))));
        // The next template's boxes on this one's form: a quarter of them at least are off (one
        // is enough to fail the test above).
        const WaybillTemplate& other = copyOf(window).waybillTemplate(templateNumber % Catalogue::templateCount + 1);
        int off = 0;
        for (const TextSlot& slot : other.textSlots)
            off += !offItsField(form, fieldOf(other, slot.number), slot.largeType).isEmpty();
        // At least a quarter of the other template's boxes must be off. For 20 boxes, 5 are
        // needed.
        QVERIFY2(off * 4 >= other.textSlots.size(),
                 qPrintable(QStringLiteral("%1 of template %2's %3 boxes sit on template %4's fields")
                                .arg(other.textSlots.size() - off)
                                .arg(other.number)
                                .arg(other.textSlots.size())
                                .arg(t.number)));
        // Logs the counts so the margin above the thresholds is visible in passing runs too.
        qInfo("template %d: %d of %d moves seen, %d of %d boxes of template %d off", t.number, found, moves, off,
              int(other.textSlots.size()), other.number);
    }

    void pictures_data()
    {
        QTest::addColumn<PrintWindowKind>("window");
        QTest::addColumn<int>("templateNumber");
        for (PrintWindowKind kind : allPrintWindowKinds)
            for (int n = 1; n <= Catalogue::templateCount; ++n)
                QTest::addRow("%s %d", qPrintable(printWindowKindName(kind)), n) << kind << n;
    }
    void pictures()
    {
        QFETCH(PrintWindowKind, window);
        QFETCH(int, templateNumber);
        const WaybillTemplate& t = copyOf(window).waybillTemplate(templateNumber);
        QFile file(t.pictureResource);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(t.pictureResource));
        const qint64 bytes = file.size();
        // Pictures more than 2000 px wide are the high-resolution ones, and their file size is
        // expected in a larger range.
        if (t.pictureSize.width() > 2000)
            QVERIFY2(bytes > 200'000 && bytes < 700'000, qPrintable(QString::number(bytes)));
        else
            QVERIFY2(bytes >= 40'000 && bytes <= 120'000, qPrintable(QString::number(bytes)));
        const QImage image = formPicture(t);
        QVERIFY(!image.isNull());
        // The decoded image's size must match pictureSize, because DrawnForm scales by pictureRect
        // and not by the image's size.
        QCOMPARE(image.size(), t.pictureSize);
    }

    void decodingRejectsWhatIsNotAJpeg_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not a picture at all");
        // The length is given explicitly because the signature contains NUL bytes.
        QTest::newRow("png signature") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        // A valid JPEG start marker followed by junk must still give a null image.
        QTest::newRow("jpeg marker then garbage") << QByteArray("\xff\xd8\xff\xe0garbage", 11);
    }
    void decodingRejectsWhatIsNotAJpeg()
    {
        QFETCH(QByteArray, data);
        QVERIFY(decodeJpeg(data).isNull());
    }

    void decodingRoundTrip()
    {
        QImage source(64, 40, QImage::Format_RGB32);
        source.fill(QColor(200, 30, 30));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The quality of 90 and the tolerance of 8 allow for JPEG's loss on a solid colour.
        QVERIFY(source.save(&buffer, "JPG", 90));
        const QImage decoded = decodeJpeg(bytes);
        QCOMPARE(decoded.size(), source.size());
        const QColor centre = decoded.pixelColor(32, 20);
        QVERIFY(qAbs(centre.red() - 200) < 8 && qAbs(centre.green() - 30) < 8);
    }

    void slotText_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sender column") << 1 << QStringLiteral("张三");
        QTest::newRow("recipient column") << 7 << QStringLiteral("李四");
        QTest::newRow("null value") << 9 << QString(QLatin1String(""));
        QTest::newRow("absent column") << 13 << QString(QLatin1String(""));
    }
    void slotText()
    {
        QFETCH(int, slot);
        QFETCH(QString, expected);
        const SlotRows rows{[](const QString& c) {
                                // Returns a null QString for every column except 姓名.
                                return c == QStringLiteral("姓名") ? QStringLiteral("张三") : QString();
                            },
                            [](const QString& c) {
                                if (c == QStringLiteral("姓名"))
                                    return QStringLiteral("李四");
                                return QString();   // null, as the database gives for a missing value
                            }};
        // slot 9 is bound to the recipient's 电话 and gets a null value. slot 13 is bound to the
        // recipient's 邮编, which the row does not fill. Both must come out as empty, not null.
        const QString text = corvane::slotText(copyOf(PrintWindowKind::Dd).slot(slot), rows);
        QCOMPARE(text, expected);
        QVERIFY(!text.isNull());
    }

    void viewBoxLines_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("expected");
        // An empty value yields no lines at all, not one empty line.
        QTest::newRow("empty") << QString() << 343 << QStringList();
        QTest::newRow("one line") << QStringLiteral("北京") << 343 << QStringList{QStringLiteral("北京")};
        QTest::newRow("embedded break") << QStringLiteral("上海市\r\n浦东新区") << 343
                                        << QStringList{QStringLiteral("上海市"), QStringLiteral("浦东新区")};
        QTest::newRow("bare line feed") << QStringLiteral("a\nb") << 343
                                        << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        // A trailing break ends the last line and does not start another.
        QTest::newRow("final break not a line") << QStringLiteral("甲\r\n") << 343 << QStringList{QStringLiteral("甲")};
        // An empty line between two breaks is kept as an empty string.
        QTest::newRow("blank line kept") << QStringLiteral("甲\r\n\r\n乙") << 343
                                         << QStringList{QStringLiteral("甲"), QString(), QStringLiteral("乙")};
        // 15 px type: ten ideographs are 150 px; six of them fit the 101 px box's text area.
        QTest::newRow("wrapped ideographs") << QStringLiteral("一二三四五六七八九十") << 101
                                            << QStringList{QStringLiteral("一二三四五六"), QStringLiteral("七八九十")};
    }
    void viewBoxLines()
    {
        QFETCH(QString, value);
        QFETCH(int, width);
        QFETCH(QStringList, expected);
        QCOMPARE(corvane::viewBoxLines(value, songTi(15, true), TemplatePixels(width)), expected);
    }

    // Wrapping happens at the box's width in the box's font: every line fits, and joining the
    // lines gives the value back.
    void wrappedLinesFitTheBox_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("width");
        QTest::newRow("latin words") << QStringLiteral("Room 1203 Tower B Century Plaza 88 Century Avenue") << 169;
        QTest::newRow("mixed") << QStringLiteral("广东省深圳市南山区科技园南区高新南一道 Building 9") << 121;
        QTest::newRow("one long word") << QStringLiteral("13800138000138001380013800") << 57;
    }
    void wrappedLinesFitTheBox()
    {
        QFETCH(QString, value);
        QFETCH(int, width);
        const QFont font = songTi(15, true);
        const QStringList lines = corvane::viewBoxLines(value, font, TemplatePixels(width));
        QVERIFY(lines.size() >= 2);
        // Joining the lines gives back the value, so wrapping drops no characters, spaces
        // included.
        QCOMPARE(lines.join(QString()), value);
        QImage screen(1, 1, QImage::Format_RGB32);
        // 3780 dots per metre is about 96 dpi, so the metrics measure at the screen resolution the
        // view boxes use.
        screen.setDotsPerMeterX(3780);
        screen.setDotsPerMeterY(3780);
        const QFontMetricsF metrics(font, &screen);
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= viewBoxTextWidth(TemplatePixels(width)) + 0.5,
                     qPrintable(line));
    }

    void wideTypeWrapsSooner()
    {
        const QString value = QStringLiteral("广东省深圳市南山区");
        // The same value and the same 97 px box must wrap into more lines in 48 px type than in 15
        // px type.
        const int ordinary = corvane::viewBoxLines(value, songTi(15, true), TemplatePixels(97)).size();
        const int large = corvane::viewBoxLines(value, songTi(48, true), TemplatePixels(97)).size();
        QVERIFY(large > ordinary);
    }

    void fillingTemplate2PrintsTheCityTwice()
    {
        Catalogue catalogue(PrintWindowKind::Dd);
        const WaybillTemplate& t = catalogue.waybillTemplate(2);
        // Only the recipient's city is given. Slots 33 (ordinary type) and 464 (large type) are
        // both bound to it.
        const QList<FittedText> filled =
            fillTemplate(t, rowsFrom({}, {{QStringLiteral("城市"), QStringLiteral("上海")}}));
        QCOMPARE(linesOf(t, filled, 33), QStringList{QStringLiteral("上海")});
        QCOMPARE(linesOf(t, filled, 464), QStringList{QStringLiteral("上海")});
        QCOMPARE(catalogue.slot(33).fontPixelSize(), 15);
        QCOMPARE(catalogue.slot(464).fontPixelSize(), 48);
    }

    void fillingWithoutAPhoneLeavesOnlyThatBoxEmpty()
    {
        Catalogue catalogue(PrintWindowKind::Dd);
        QHash<QString, QString> sender, recipient;
        // Sender columns hold "1" and recipient columns "2". The recipient has no 电话, so only slot
        // 9 (9R电话) stays empty.
        for (const char* c : {"姓名", "城市", "邮编", "寄件单位", "地址", "手机", "电话", "签名", "年", "月", "日"})
            sender[c] = QStringLiteral("1");
        for (const char* c : {"姓名", "城市", "邮编", "收件单位", "地址", "手机", "内件品名", "数量", "备注"})
            recipient[c] = QStringLiteral("2");
        const WaybillTemplate& t = catalogue.waybillTemplate(1);
        const QList<FittedText> filled = fillTemplate(t, rowsFrom(sender, recipient));
        for (const TextSlot& s : t.textSlots) {
            if (s.number == 9)
                QVERIFY(linesOf(t, filled, s.number).isEmpty());
            else
                QCOMPARE(linesOf(t, filled, s.number),
                         QStringList{s.role == SlotRole::Sender ? QStringLiteral("1") : QStringLiteral("2")});
        }
    }

    void fillingTouchesNothingElse()
    {
        Catalogue catalogue(PrintWindowKind::Pd);
        // A second copy that is never filled, used to show that filling changes no geometry or
        // fonts.
        const Catalogue untouched(PrintWindowKind::Pd);
        const QString address = QStringLiteral("第一行\r\n第二行\r\n第三行");
        const QList<FittedText> filled =
            fillTemplate(catalogue.waybillTemplate(1), rowsFrom({}, {{QStringLiteral("地址"), address}}));
        // Three lines go into the 42 px box; cutting them is the page engine's business.
        QCOMPARE(linesOf(catalogue.waybillTemplate(1), filled, 11).size(), 3);
        for (const WaybillTemplate& t : catalogue.templates()) {
            const WaybillTemplate& u = untouched.waybillTemplate(t.number);
            QCOMPARE(t.banner, u.banner);
            for (int i = 0; i < t.textSlots.size(); ++i) {
                QCOMPARE(t.textSlots[i].rect, u.textSlots[i].rect);
                QCOMPARE(t.textSlots[i].font, u.textSlots[i].font);
            }
        }
        // A second filling gives the new text rather than adding to the first.
        QVERIFY(linesOf(catalogue.waybillTemplate(1), fillTemplate(catalogue.waybillTemplate(1), rowsFrom({}, {})), 11)
                    .isEmpty());
    }

    void fillingWrapsAtTheViewBoxWidth()
    {
        // Slot 427's view box is wider than its print box; the lines follow the view box.
        Catalogue catalogue(PrintWindowKind::Dd);
        const TextSlot& s = catalogue.slot(427);
        QString value;
        // The value grows until one more "8" would wrap at 132 px, the view box width.
        while (corvane::viewBoxLines(value + QStringLiteral("8"), s.font, TemplatePixels(132)).size() <= 1)
            value += QStringLiteral("8");
        // The same value wraps at 124 px, the print width, so one line in the result shows that
        // the view width was used.
        QVERIFY(corvane::viewBoxLines(value, s.font, TemplatePixels(124)).size() == 2);
        const QList<FittedText> filled =
            fillTemplate(catalogue.waybillTemplate(24), rowsFrom({}, {{QStringLiteral("手机"), value}}));
        QCOMPARE(linesOf(catalogue.waybillTemplate(24), filled, 427), QStringList{value});
    }

    void moveAllAndSetType()
    {
        Catalogue catalogue(PrintWindowKind::Ped);
        const Catalogue original(PrintWindowKind::Ped);
        // moveAll shifts the banners, print rects and view rects, but not the picture rectangle.
        catalogue.moveAll(TemplateShift(10, -5));
        QCOMPARE(catalogue.waybillTemplate(33).banner.asQPoint(),
                 original.waybillTemplate(33).banner.asQPoint() + QPoint(10, -5));
        QCOMPARE(catalogue.slot(100).viewRect.asQRect(), original.slot(100).viewRect.asQRect().translated(10, -5));
        QCOMPARE(catalogue.slot(597).rect.asQRect(), original.slot(597).rect.asQRect().translated(10, -5));
        QCOMPARE(catalogue.waybillTemplate(9).pictureRect.asQRect(), original.waybillTemplate(9).pictureRect.asQRect());
        QFont font(QStringLiteral("宋体"));
        font.setPixelSize(20);
        // Only ordinary-type boxes take the new font and colour. The large-type boxes checked
        // below keep their own.
        catalogue.setOrdinaryType(font, Qt::blue);
        QCOMPARE(catalogue.slot(1).fontPixelSize(), 20);
        QCOMPARE(catalogue.slot(1).colour, QColor(Qt::blue));
        for (int n : {464, 465, 466, 467, 468, 469, 470, 491, 509, 528, 597})
            QCOMPARE(catalogue.slot(n).font, original.slot(n).font);
        // Other windows' copies are their own.
        QCOMPARE(copyOf(PrintWindowKind::Ped).slot(1).fontPixelSize(), 15);
    }

    void windowNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("dd") << "dd" << true;
        QTest::newRow("edd") << "edd" << true;
        QTest::newRow("pd") << "pd" << true;
        QTest::newRow("ped") << "ped" << true;
        QTest::newRow("upper case") << "DD" << false;
        QTest::newRow("empty") << "" << false;
        // Only the short lower-case names parse. Case and class-like names are refused.
        QTest::newRow("class name") << "TDdForm" << false;
    }
    void windowNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        const auto kind = parsePrintWindowKind(name);
        QCOMPARE(kind.has_value(), valid);
        // Each valid name maps back to the same text.
        if (valid)
            QCOMPARE(printWindowKindName(*kind), name);
    }

    void jsonDump_data()
    {
        QTest::addColumn<PrintWindowKind>("window");
        for (PrintWindowKind kind : allPrintWindowKinds)
            QTest::newRow(qPrintable(printWindowKindName(kind))) << kind;
    }
    void jsonDump()
    {
        QFETCH(PrintWindowKind, window);
        const Catalogue& catalogue = copyOf(window);
        const QByteArray json = catalogueJson(catalogue);
        // The dump is one line of JSON.
        QVERIFY(!json.contains('\n'));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject root = document.object();
        QCOMPARE(root.value(QStringLiteral("window")).toString(), printWindowKindName(window));
        const QJsonArray templates = root.value(QStringLiteral("templates")).toArray();
        QCOMPARE(templates.size(), 33);
        int slotsSeen = 0;
        for (const QJsonValue& value : templates) {
            const QJsonObject t = value.toObject();
            const WaybillTemplate& expected = catalogue.waybillTemplate(t.value(QStringLiteral("number")).toInt());
            QCOMPARE(t.value(QStringLiteral("pageLength")).toDouble(), expected.pageLength.value);
            QCOMPARE(t.value(QStringLiteral("bandHeight")).toInt(), expected.band.height.value);
            QCOMPARE(t.value(QStringLiteral("banner")).toObject().value(QStringLiteral("x")).toInt(),
                     expected.banner.x.value);
            for (const QJsonValue& s : t.value(QStringLiteral("slots")).toArray()) {
                const QJsonObject slot = s.toObject();
                const TextSlot& e = catalogue.slot(slot.value(QStringLiteral("number")).toInt());
                QCOMPARE(slot.value(QStringLiteral("w")).toInt(), e.rect.width.value);
                QCOMPARE(slot.value(QStringLiteral("view")).toObject().value(QStringLiteral("x")).toInt(),
                         e.viewRect.x.value);
                QCOMPARE(slot.value(QStringLiteral("bold")).toBool(), e.font.bold());
                ++slotsSeen;
            }
        }
        // The slots are counted across all templates, so none is missing from the dump or written
        // twice.
        QCOMPARE(slotsSeen, 597);
        if (window == PrintWindowKind::Dd) {
            // Keys in their documented order, numbers as numbers.
            const QByteArray start =
                QStringLiteral(
                    "{\"window\":\"dd\",\"templates\":[{\"number\":1,\"company\":\"EMS\",\"variant\":\"\",\"caption\":\"EMS快递单模板\","
                    "\"pageWidth\":2300,\"pageLength\":1270,\"bandWidth\":869,\"bandHeight\":480,\"screenOffset\":-4,"
                    "\"picture\":{\"x\":0,\"y\":1,\"w\":869,\"h\":475,\"pixelWidth\":870,\"pixelHeight\":481},"
                    "\"banner\":{\"x\":72,\"y\":64},\"slots\":[{\"number\":1,\"role\":\"S\",\"column\":\"姓名\",\"x\":120,"
                    "\"y\":100,\"w\":97,\"h\":22,\"fontPx\":15,\"bold\":true,\"view\":{\"x\":120,\"y\":100,\"w\":97,\"h\":22}}")
                    .toUtf8();
            QVERIFY(json.startsWith(start));
            // Fractional page sizes are written with the digits shown, here those of template 9.
            QVERIFY(json.contains("\"pageWidth\":2299.229,\"pageLength\":1502.833"));
        }
        if (window == PrintWindowKind::Edd)
            QVERIFY(json.contains("\"number\":12,\"company\":\"宅急送\",\"variant\":\"\",\"caption\":\"宅急送快递单模板\","
                                  "\"pageWidth\":2299.229,\"pageLength\":1410,\"bandWidth\":869,\"bandHeight\":529"));
    }

    // A shop's own texts go into the JSON as they are, whatever they hold: placeholders of a
    // format string, quotes, backslashes, a line break.
    void jsonKeepsTheShopsTextsAsTheyAre()
    {
        // %1 and %2 are QString::arg placeholders. Quotes and a backslash need JSON escaping. All
        // of them must come out unchanged.
        const QString awkward = QStringLiteral("%1 %2 \"x\" \\");
        ShopTemplate shop;
        shop.name = awkward;
        shop.company = QStringLiteral("%3公司");
        ShopBox fixed;
        fixed.row = BoxRow::Fixed;
        fixed.text = awkward + QStringLiteral("\n%9");
        ShopBox name;
        name.row = BoxRow::Recipient;
        name.column = QStringLiteral("姓名");
        name.xMm = 40;
        shop.boxes = {fixed, name};
        // installShopTemplates changes global state. It is cleared right after the dump and before
        // any check, so a failing check cannot leave the shop template in place for later tests.
        installShopTemplates({shop});
        const QByteArray json = catalogueJson(Catalogue(PrintWindowKind::Dd));
        installShopTemplates({});
        QVERIFY(!json.contains('\n'));
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        const QJsonArray templates = document.object().value(QStringLiteral("templates")).toArray();
        // The shop template follows the 33 built-in ones as number 34.
        QCOMPARE(templates.size(), 34);
        const QJsonObject own = templates.last().toObject();
        QCOMPARE(own.value(QStringLiteral("number")).toInt(), 34);
        QCOMPARE(own.value(QStringLiteral("company")).toString(), shop.company);
        // The shop's name appears as both variant and caption.
        QCOMPARE(own.value(QStringLiteral("variant")).toString(), awkward);
        QCOMPARE(own.value(QStringLiteral("caption")).toString(), awkward);
        const QJsonArray boxes = own.value(QStringLiteral("slots")).toArray();
        QCOMPARE(boxes.size(), 2);
        const QJsonObject text = boxes.at(0).toObject();
        // The shop's boxes are numbered on from the built-in 597, starting at 598.
        QCOMPARE(text.value(QStringLiteral("number")).toInt(), 598);
        QCOMPARE(text.value(QStringLiteral("role")).toString(), QStringLiteral("F"));
        // A fixed box has role F and carries its text, break included, in the column field.
        QCOMPARE(text.value(QStringLiteral("column")).toString(), fixed.text);
        QCOMPARE(text.value(QStringLiteral("fontPx")).toInt(), 15);
        QCOMPARE(text.value(QStringLiteral("bold")).toBool(), true);
        const QJsonObject second = boxes.at(1).toObject();
        QCOMPARE(second.value(QStringLiteral("role")).toString(), QStringLiteral("R"));
        QCOMPARE(second.value(QStringLiteral("column")).toString(), QStringLiteral("姓名"));
        // xMm is converted to pixels through pixelsFromMm, for both the print rect and the view
        // rect.
        QCOMPARE(second.value(QStringLiteral("x")).toInt(), pixelsFromMm(40).value);
        QCOMPARE(second.value(QStringLiteral("view")).toObject().value(QStringLiteral("x")).toInt(),
                 pixelsFromMm(40).value);
    }
};

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
