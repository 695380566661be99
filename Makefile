# The two set-up commands of harrow: `make run` and `make test`.
# Both install missing Debian packages first, then configure and build with CMake presets.

CMAKE ?= cmake
CTEST ?= ctest
JOBS  ?= $(shell nproc)

.PHONY: run serve campaign test lint soak package deps build build-sanitize build-fuzz build-tsan test-default test-sanitize test-fuzz test-tsan clean

deps:
	@./scripts/install-deps.sh

build: deps
	$(CMAKE) --preset default
	$(CMAKE) --build --preset default -j $(JOBS)

build-sanitize: deps
	$(CMAKE) --preset sanitize
	$(CMAKE) --build --preset sanitize -j $(JOBS)

build-fuzz: deps
	$(CMAKE) --preset fuzz
	$(CMAKE) --build --preset fuzz -j $(JOBS)

build-tsan: deps
	$(CMAKE) --preset tsan
	$(CMAKE) --build --preset tsan -j $(JOBS)

test-default: build
	$(CTEST) --preset default -j $(JOBS)

test-sanitize: build-sanitize
	$(CTEST) --preset sanitize -j $(JOBS)

test-fuzz: build-fuzz
	$(CTEST) --preset fuzz -j $(JOBS)

# The threaded tests (label tsan: runtime, plug-in, co-simulation) under the thread sanitizer.
test-tsan: build-tsan
	$(CTEST) --preset tsan -j $(JOBS)

# The whole suite in a normal build, then in an address + undefined-behaviour build,
# then the fuzz targets for a short fixed number of runs, then the threaded tests under the
# thread sanitizer.
test: test-default test-sanitize test-fuzz test-tsan

# The naming rule of the tree (.clang-tidy), checked by clang-tidy over every source file of the
# default build and the fuzz targets (built by the fuzz preset only): the names that break it,
# and a failure when there is one.
lint: build build-fuzz
	@./scripts/lint.sh build/default
	@./scripts/lint.sh build/fuzz tests/fuzz

# The long reliability runs (not part of `make test`): 100,000 headless frames of the panel in
# each build, the display plug-in loaded and unloaded 200 times, and 200 seeds of hosts that end
# while the panel draws, with their figures; then the campaign runner's long cluster runs: 600
# scenarios on the local Dask cluster, then on a real scheduler with two workers on 127.0.0.1,
# one of them killed mid-campaign.
soak: build
	$(CMAKE) --build --preset default --target soak
	cd tests/campaign && HARROW_CAMPAIGN_SCENARIOS=600 LP_NUM_THREADS=1 HARROW_HEADLESS=1 \
	  PYTHONDONTWRITEBYTECODE=1 \
	  /usr/bin/python3 -m pytest -p no:cacheprovider -q -ra test_cluster.py \
	  --basetemp=$(CURDIR)/build/default/campaign-soak \
	  --harrow-campaign=$(CURDIR)/build/default/tools/campaign/harrowCampaign \
	  --harrow-sim=$(CURDIR)/build/default/tools/harrowsim/harrowSim

# The Debian package of the normal build, build/default/harrow_<version>_amd64.deb (CPack).
package: build
	$(CMAKE) --build --preset default --target package

run: build
	@./scripts/run.sh build/default

# The rate model with the panel, served to web browsers on loopback until Ctrl-C (the address is
# printed; HARROW_SERVE=[HOST:]PORT chooses another).
serve: build
	@./scripts/serve.sh build/default

# The example campaign (examples/campaign): the rate model and the panel over a few dozen
# scenarios on the local Dask cluster; the reports are build/default/campaign/report.html and
# junit.xml.
campaign: build
	build/default/tools/campaign/harrowCampaign run examples/campaign/campaign.toml \
	  --output build/default/campaign

clean:
	rm -rf build
