/*
 * Loads the shared library with dlopen and checks its four exported measuring functions by calling
 * them through pointers. The fixture opens it and looks up the exports anew for each test, then
 * closes it, so the pointers are valid only between SetUp and TearDown. The tests cover ordinary
 * values as well as inputs that could overflow or have no logarithm.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

// The library is used the way another program uses it: loaded at run time, exports found by name.
class TarvekLibrary : public ::testing::Test {
  protected:
    void SetUp() override {
        handle = dlopen(HARDNESS_TARVEK, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        // dlsym returns an untyped address, so the compiler cannot check these casts; each
        // signature must match its export exactly.
        getPixelLine =
            reinterpret_cast<float (*)(int, int, int, int)>(dlsym(handle, "_GetPixelLine"));
        calcRealLine = reinterpret_cast<float (*)(float, float)>(dlsym(handle, "_CalcRealLine"));
        calibrPixel = reinterpret_cast<float (*)(float, float)>(dlsym(handle, "_CalibrPixel"));
        calcExponentPart = reinterpret_cast<int (*)(float)>(dlsym(handle, "_CalcExponentPart"));
        ASSERT_TRUE(getPixelLine && calcRealLine && calibrPixel && calcExponentPart);
    }
    void TearDown() override {
        // TearDown runs even when an assertion in SetUp failed, so the handle may be null.
        if (handle) dlclose(handle);
    }

    void* handle = nullptr;
    float (*getPixelLine)(int, int, int, int) = nullptr;
    float (*calcRealLine)(float, float) = nullptr;
    float (*calibrPixel)(float, float) = nullptr;
    int (*calcExponentPart)(float) = nullptr;
};

TEST_F(TarvekLibrary, PixelLineIsTheDistanceEitherWay) {
    EXPECT_EQ(getPixelLine(0, 0, 3, 4), 5.0f);
    EXPECT_EQ(getPixelLine(3, 4, 0, 0), 5.0f);
    EXPECT_EQ(getPixelLine(10, 10, 10, 10), 0.0f);
    EXPECT_EQ(getPixelLine(0, 0, 1, 1), static_cast<float>(std::sqrt(2.0)));
    // Far-apart positions do not wrap around.
    EXPECT_FLOAT_EQ(getPixelLine(-2000000000, 0, 2000000000, 0), 4.0e9f);
}

TEST_F(TarvekLibrary, RealLineAndCalibration) {
    EXPECT_EQ(calcRealLine(200.0f, 0.5f), 100.0f);
    EXPECT_EQ(calibrPixel(200.0f, 100.0f), 0.5f);
    EXPECT_EQ(calcRealLine(3.0f, 0.1f), 3.0f * 0.1f);
}

TEST_F(TarvekLibrary, ExponentPartTruncatesTowardZero) {
    // The logarithm of 0.05 is about -1.3 and gives -1, where rounding down would give -2. 0.001f
    // is stored slightly above 0.001, so its logarithm lies just above -3 and gives -2.
    const struct {
        float value;
        int expected;
    } cases[] = {{50, 1},     {2, 0},     {1, 0},    {0.5f, 0},
                 {0.05f, -1}, {12345, 4}, {1000, 3}, {0.001f, -2}};
    for (const auto& c : cases) EXPECT_EQ(calcExponentPart(c.value), c.expected) << c.value;
}

TEST_F(TarvekLibrary, ExponentPartOfAValueWithoutALogarithmIsZero) {
    // Their logarithms are infinite or NaN, and converting such a value to int is undefined in
    // C++.
    for (float value : {0.0f, -5.0f, NAN, INFINITY}) EXPECT_EQ(calcExponentPart(value), 0) << value;
}
