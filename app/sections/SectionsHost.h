#pragma once
// What the section and digitising windows ask of the main window, installed by
// it at start-up (tests install their own): its model tree and scratch tree, a
// repaint now or on the repaint timer, the folder sessions live in, and the
// output folder of its snapshots.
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
};

SectionsHost& sections_host();

} // namespace sections
