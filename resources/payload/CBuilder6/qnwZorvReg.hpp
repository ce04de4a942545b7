placeholder of payload resource 592
