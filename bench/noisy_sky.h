#pragma once

// The benchmarks' sky: smooth sky and ground gradients with sensor-like noise, repeatable
// without any state. Pixel (x, y) of a width x height image, before its scene adds lights.
struct SkyPixel {
    float r, g, b;
    float noise;  // the factor r, g and b were multiplied by
};

SkyPixel NoisySky(int x, int y, int width, int height);
