#pragma once
// What the section and digitising windows ask of the main window, installed by
// it at start-up (tests install their own): its model tree and scratch tree, a
// repaint now or on the repaint timer, the folder sessions live in, and the
// output folder of its snapshots.
#include <cstdint>
#include <functional>
#include <string>

class VBTreeView;

namespace sections {

struct SectionsHost {
    std::function<VBTreeView*()> tree;           // the model tree
    std::function<VBTreeView*()> scratch_tree;   // the hidden tree of node moves
    std::function<void()> repaint_now;           // every view, at once
    std::function<void()> request_repaint;       // every view, on the one-shot repaint timer
    // The folder that holds "Section Digitising": the model's folder while a model
    // is open, else the working folder.
    std::function<std::string()> session_root;
    std::function<std::string()> snapshot_folder;  // "" until the first snapshot
    // Writes the 3-D view's last picture as a bitmap; px, py its size. False on failure.
    std::function<bool(const std::string& path, std::int32_t& px, std::int32_t& py)> save_view_bmp;
    // The main window's default view distance.
    std::function<float()> default_view_distance;
    // A digitising click in window 1 (section), 2 (plan) or 3 (slave section) at the
    // pick position the window has set.
    std::function<void(std::int32_t window, int button, int shift)> digitise;
    // The main toolbar's Identify tool chosen from a section window.
    std::function<void()> identify;
    // The section window has closed: the main window's "Section" item loses its mark.
    std::function<void()> section_closed;
};

SectionsHost& sections_host();

// Every view repainted now, or on the main window's repaint timer; with no main
// window installed, the section windows alone.
void repaint_everything();
void request_repaint_everything();

} // namespace sections
