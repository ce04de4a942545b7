placeholder of payload resource 242
