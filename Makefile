BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test lint screenshots clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

# Ninja's moc step does not notice a file that a merge or a move brought in; rerun a target's when
# any source of its folder is newer than its last run (source folder:target's folder in the build).
AUTOGEN_TARGETS = src/App:src/App/quillmar_app src/Views/Kit:src/Views/Kit/quillmar_kit \
	src/Views:src/Views/quillmar_views src/Shell:src/Shell/quillmar_shell \
	tests/App:tests/app_tests tests/Views:tests/views_tests tests/Shell:tests/shell_tests

build: deps $(BUILD)/build.ninja
	@cmake -S . -B $(BUILD) >/dev/null
	@for entry in $(AUTOGEN_TARGETS); do \
		folder=$${entry%%:*}; stamp=$(BUILD)/$${entry#*:}_autogen/timestamp; \
		if [ -f $$stamp ] && [ -n "$$(find $$folder \( -name '*.h' -o -name '*.cpp' \) -newer $$stamp 2>/dev/null)" ]; then rm -f $$stamp; fi; \
	done
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/quillmar

# The QML modules must stay clean under qmllint.
lint: build
	cmake --build $(BUILD) --target all_qmllint

test: build lint
	scripts/test-session ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every view and state rendered offscreen to $(BUILD)/screenshots/*.png, with index.html
# (ONLY=restore- renders just the pictures whose names begin so). The README's pictures are kept in
# docs/pictures and refreshed by a rendering that drew them (an ONLY= rendering leaves the others).
README_PICTURES = window-large restore-in-window panel-running

screenshots: build
	@mkdir -p $(BUILD)/screenshots docs/pictures
	@touch $(BUILD)/screenshots/.started
	scripts/test-session $(BUILD)/screenshot_tool $(BUILD)/screenshots $(ONLY)
	@for p in $(README_PICTURES); do \
		if [ $(BUILD)/screenshots/$$p.png -nt $(BUILD)/screenshots/.started ]; then cp $(BUILD)/screenshots/$$p.png docs/pictures/; fi; \
	done

clean:
	rm -rf $(BUILD)
