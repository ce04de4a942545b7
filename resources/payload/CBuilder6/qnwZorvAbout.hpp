placeholder of payload resource 590
